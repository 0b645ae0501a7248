/*
 * Once its plate has left the screen, deactivates it and zeroes its gravity scale, spin and
 * rotation, so that none of these carries over into a later activation.
 */
#include "game/dishes/UsedDish.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/core/MyUtils.h"

namespace game {

bool UsedDish::isInvisible() const {
    return MyUtils::isObjectOutOfScreen(gameObject());
}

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
