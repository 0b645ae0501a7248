/*
 * Turns the table's OnAnimationEnd message into the WoodenTableSpawned event, which AudioPlayer
 * answers with a sound.
 */
#include "game/dishes/WoodenTableAnimationController.h"

#include "game/core/EventManager.h"

namespace game {

void WoodenTableAnimationController::Awake() {
    OnMessage("OnAnimationEnd", [this](std::string_view) { OnAnimationEnd(); });
}

void WoodenTableAnimationController::OnAnimationEnd() {
    EventManager::TriggerEvent(events::WoodenTableSpawned);
}

}  // namespace game
