#include "game/dishes/SushiAnimationControllerScript.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/core/EventManager.h"
#include "game/core/MyUtils.h"
#include "game/dishes/Sushi.h"

namespace game {

void SushiAnimationControllerScript::Awake() {
    OnMessage("OnAnimationEnd", [this](std::string_view) { OnAnimationEnd(); });
}

void SushiAnimationControllerScript::OnAnimationEnd() {
    eng::GameObject* root = gameObject();
    if (auto* anim = root->GetComponent<eng::Animator>()) anim->SetEnabled(false);
    eng::GameObject* piece = root->GetChild(0);
    Sushi* sushi = Sushi::LiveOn(piece);
    if (!sushi) return;
    EventManager::TriggerEvent("SushiSpawned", sushi);
    if (sushi->servingSpot == "Air") {
        if (auto* body = piece->GetComponent<eng::Rigidbody2D>()) {
            body->AddTorque(kAirSpin, eng::ForceMode2D::Impulse);
            const float dir = eng::Random::Range(0, 2) == 0 ? -1.0f : 1.0f;
            const float magnitude = static_cast<float>(eng::Random::Range(0, kAirPushMax));
            body->AddForce({dir * magnitude, 0.0f}, eng::ForceMode2D::Force);
        }
    }
}

bool UsedDish::isInvisible() const { return MyUtils::isObjectOutOfScreen(gameObject()); }

void UsedDish::Update() {
    if (!isInvisible()) return;
    gameObject()->SetActive(false);
    if (auto* body = gameObject()->GetComponent<eng::Rigidbody2D>()) {
        body->SetGravityScale(0.0f);
        body->SetAngularVelocity(0.0f);
    }
    gameObject()->transform().SetRotation(0.0f);
}

}  // namespace game
