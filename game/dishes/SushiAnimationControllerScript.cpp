/*
 * Ends a plate's entrance when the animation-end message arrives: it stops the animator, finds the
 * serving live on the piece and announces it with SushiSpawned. Plates served in the air then get
 * a spin and a random sideways push.
 */
#include "game/dishes/SushiAnimationControllerScript.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/core/AnimatorNames.h"
#include "game/core/EventManager.h"
#include "game/core/Motion.h"
#include "game/core/MyUtils.h"
#include "game/dishes/PlateView.h"
#include "game/dishes/Sushi.h"

namespace game {

void SushiAnimationControllerScript::Awake() {
    OnMessage(messages::OnAnimationEnd, [this](std::string_view) { OnAnimationEnd(); });
}

void SushiAnimationControllerScript::OnAnimationEnd() {
    eng::GameObject* root = gameObject();
    // Stays off until CreateSushi enables it for the next serving.
    if (auto* anim = root->GetComponent<eng::Animator>()) anim->SetEnabled(false);
    eng::GameObject* piece = PlateView::PieceOf(root);
    Sushi* sushi = Sushi::LiveOn(piece);
    if (!sushi) return;
    EventManager::TriggerEvent(events::SushiSpawned, sushi);
    if (sushi->servingSpot == ServingSpot::Air) {
        if (auto* body = piece->GetComponent<eng::Rigidbody2D>()) {
            body->AddTorque(motion::Spin(kAirSpin), eng::ForceMode2D::Impulse);
            // Range leaves out its upper bound, so the first draw is 0 or 1: a 0 followed by a 9
            // pushes with (-9, 0).
            const float dir = eng::Random::Range(0, 2) == 0 ? -1.0f : 1.0f;
            const float magnitude = static_cast<float>(eng::Random::Range(0, kAirPushMax));
            body->AddForce({dir * magnitude, 0.0f}, eng::ForceMode2D::Force);
        }
    }
}

}  // namespace game
