/*
 * Announces the tap and shows the price before ResetSushi clears the plate.
 */
#include "game/dishes/SimpleSushi.h"

#include "game/core/EventManager.h"

namespace game {

void SimpleSushi::AfterTap() {
    EventManager::TriggerEvent(events::SushiTapped, this);
    RenderParticleAndPrice();
    ResetSushi();
}

}  // namespace game
