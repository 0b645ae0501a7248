/*
 * Moves a speech box through its life with one animator trigger, set on waking, on arrival in the
 * scene and on the tap. The animator answers with messages: arrival opens the touch area, the
 * start of the exit calls onOut, and the end of the exit destroys the object.
 */
#include "game/modes/DialogManager.h"

#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/ui/Text.h"
#include "game/core/AnimatorNames.h"
#include "game/core/EventManager.h"
#include "game/modes/DialogBoxView.h"

namespace game {

void DialogManager::Awake() {
    OnMessage(messages::OnDialogInScene, [this](std::string_view) { OnDialogInScene(); });
    OnMessage(messages::OnDialogOutStart, [this](std::string_view) { OnDialogOutStart(); });
    OnMessage(messages::OnDialogOut, [this](std::string_view) { OnDialogOut(); });
    Toggle();
    SetTouchAreaEnabled(false);
}

void DialogManager::OnDialogInScene() {
    Toggle();
    SetTouchAreaEnabled(true);
}

void DialogManager::OnTap() {
    // A second finger on a box that is already leaving changes nothing.
    if (!touchAreaEnabled()) return;
    EventManager::TriggerEvent(events::DialogPressed);
    Toggle();
    SetTouchAreaEnabled(false);
}

void DialogManager::OnDialogOutStart() {
    // A box may leave with nobody listening: an unset or stale onOut is skipped.
    if (onOut.valid() && !onOut.IsStale()) onOut(Payload{});
}

void DialogManager::OnDialogOut() {
    eng::Destroy(gameObject());
}

void DialogManager::Replace(DialogManager& leaving) {
    // Emptied before the destruction, so a message that still reaches the leaving box cannot call
    // its listener.
    leaving.onOut = {};
    eng::Destroy(leaving.gameObject());
    if (auto* a = gameObject()->GetComponent<eng::Animator>()) a->SetBool(params::inPlace, true);
}

eng::Text* DialogManager::text() const {
    auto* view = gameObject()->GetComponent<DialogBoxView>();
    return view ? view->text.Get() : nullptr;
}

// Without a collider this is false, and OnTap then ignores the tap.
bool DialogManager::touchAreaEnabled() const {
    auto* c = gameObject()->GetComponent<eng::BoxCollider2D>();
    return c && c->enabled();
}

void DialogManager::Toggle() {
    if (auto* a = gameObject()->GetComponent<eng::Animator>()) a->SetTrigger(params::toggle);
}

void DialogManager::SetTouchAreaEnabled(bool enabled) {
    if (auto* c = gameObject()->GetComponent<eng::BoxCollider2D>()) c->SetEnabled(enabled);
}

}  // namespace game
