/*
 * Waits for the animation's end message, then records that the bill has entered and lowers the
 * animator's Enter flag.
 */
#include "game/modes/BillScript.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "game/core/AnimatorNames.h"

namespace game {

void BillScript::Awake() {
    OnMessage(messages::OnAnimationEnd, [this](std::string_view) { OnAnimationEnd(); });
}

void BillScript::OnAnimationEnd() {
    _entered = true;
    if (auto* a = gameObject()->GetComponent<eng::Animator>()) a->SetBool(params::Enter, false);
}

}  // namespace game
