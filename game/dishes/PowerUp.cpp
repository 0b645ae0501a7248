/*
 * Runs a power-up from one use to the next: Renew readies it, Update watches for it leaving the
 * view, SwipeAway throws it and GiveBack returns it to the EffectPool. The item and its glow have
 * bodies of their own, so resetting and throwing go over both.
 */
#include "game/dishes/PowerUp.h"

#include <cmath>

#include "engine/core/World.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "game/core/EventManager.h"
#include "game/core/Motion.h"
#include "game/core/MyUtils.h"
#include "game/dishes/EffectPool.h"
#include "game/dishes/PaffeView.h"

namespace game {

namespace {
eng::GameObject* GlowOf(const eng::GameObject* root) {
    PaffeView* v = PaffeView::Of(root);
    return v ? v->glow.Get() : nullptr;
}
eng::ParticleSystem* SparklesOf(const eng::GameObject* root) {
    PaffeView* v = PaffeView::Of(root);
    return v ? v->sparkles.Get() : nullptr;
}
}  // namespace

void PowerUp::Start() {
    ++number;
    id = number;
    OnStart();
}

void PowerUp::Update() {
    if (destroyIfInvisible && isInvisible()) {
        GiveBack();
        return;
    }
    OnUpdate();
}

void PowerUp::Renew() {
    destroyIfInvisible = false;
    // Undoes what a throw left behind: the parts return to the root's origin, upright, without
    // gravity or spin.
    for (eng::GameObject* part : {gameObject(), GlowOf(root())}) {
        if (!part) continue;
        part->transform().SetLocalPosition({0, 0});
        part->transform().SetRotation(0);
        if (auto* body = part->GetComponent<eng::Rigidbody2D>()) {
            body->SetGravityScale(0.0f);
            body->SetAngularVelocity(0.0f);
        }
    }
    if (auto* c = gameObject()->GetComponent<eng::BoxCollider2D>()) c->SetEnabled(true);
    eng::World::Get().RestartBehaviour(this);
}

void PowerUp::GiveBack() {
    // The root is what the pool knows; this behaviour sits on one of its parts.
    EffectPool::Give(root());
}

bool PowerUp::isInvisible() const {
    eng::GameObject* c1 = GlowOf(root());
    auto* sr = c1 ? c1->GetComponent<eng::SpriteRenderer>() : nullptr;
    // A glow that is missing, has no sprite or has it switched off counts as gone, leaving the
    // item alone to decide.
    const bool secondGone = !c1 || !sr || !sr->enabled() || MyUtils::isObjectOutOfScreen(c1);
    return MyUtils::isObjectOutOfScreen(gameObject()) && secondGone;
}

bool PowerUp::touchAreaEnabled() const {
    auto* c = gameObject()->GetComponent<eng::BoxCollider2D>();
    return c && c->enabled();
}

void PowerUp::SetLive(bool live) {
    if (auto* c = gameObject()->GetComponent<eng::BoxCollider2D>()) c->SetEnabled(live);
    if (eng::ParticleSystem* ps = SparklesOf(root())) {
        if (live)
            ps->Play();
        else
            ps->Stop();
    }
}

void PowerUp::SwipeAway(float angle, float velocity) {
    eng::GameObject* parts[2] = {gameObject(), GlowOf(root())};
    const float rad = angle * eng::kDeg2Rad;
    const eng::Vec2 d{std::cos(rad), std::sin(rad)};
    // The spin follows the side of the swipe: at 60 degrees the torque is -kSpinImpulse, at 120 it
    // is +kSpinImpulse.
    const float torque = -eng::Sign(90.0f - angle) * kSpinImpulse;
    for (eng::GameObject* part : parts) {
        auto* body = part ? part->GetComponent<eng::Rigidbody2D>() : nullptr;
        if (!body) continue;
        body->SetGravityScale(1.0f);
        body->AddForce(d * velocity, eng::ForceMode2D::Force);
        body->AddTorque(motion::Spin(torque), eng::ForceMode2D::Impulse);
    }
    // A thrown item can no longer be touched, and touchAreaEnabled turns false; Renew switches the
    // area on again.
    if (auto* c = gameObject()->GetComponent<eng::BoxCollider2D>()) c->SetEnabled(false);
}

}  // namespace game
