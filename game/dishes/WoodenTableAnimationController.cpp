/*
 * Turns the end-of-animation message on the wooden table into the bus event WoodenTableSpawned,
 * which AudioPlayer answers with a sound.
 */
#include "game/dishes/WoodenTableAnimationController.h"

#include "game/core/AnimatorNames.h"
#include "game/core/EventManager.h"

namespace game {

void WoodenTableAnimationController::Awake() {
    OnMessage(messages::OnAnimationEnd, [this](std::string_view) { OnAnimationEnd(); });
}

void WoodenTableAnimationController::OnAnimationEnd() {
    EventManager::TriggerEvent(events::WoodenTableSpawned);
}

}  // namespace game
