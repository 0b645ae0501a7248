/*
 * Each end-of-clip message sets the "boom" trigger again on the animator of the same object, if it
 * has one.
 */
#include "game/gamestate/BoomScore.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "game/core/AnimatorNames.h"

namespace game {

void BoomScore::Awake() {
    OnMessage(messages::OnAnimationEnd, [this](std::string_view) { OnAnimationEnd(); });
}

void BoomScore::OnAnimationEnd() {
    if (auto* a = gameObject()->GetComponent<eng::Animator>()) a->SetTrigger(params::boom);
}

}  // namespace game
