/*
 * Carries a plate along by adding each belt step to its root's position, until a drag or a tap
 * stops the listening. The listener is kept in a member so that the same one can be handed to
 * StopListening.
 */
#include "game/dishes/ConveyorBeltSushi.h"

#include "game/core/EventManager.h"

namespace game {

void ConveyorBeltSushi::OnStart() {
    // Built at the belt's entry end, off screen: not armed until it has come into view.
    initialized = false;
    destroyIfInvisible = false;
    conveyorBeltMovedAction = Listener::Of<&ConveyorBeltSushi::OnConveyorBeltMoved>(this);
    EventManager::StartListening(events::ConveyorBeltMoved, conveyorBeltMovedAction);
}

void ConveyorBeltSushi::OnConveyorBeltMoved(float step) {
    eng::Transform& t = root()->transform();
    const eng::Vec2 p = t.position();
    t.SetPosition({p.x + step, p.y});
}

void ConveyorBeltSushi::OnUpdate() {
    // Happens once, on the first frame in view; armed any earlier, the plate would count as gone
    // while still waiting at the entry end.
    if (!initialized && !isInvisible()) {
        initialized = true;
        destroyIfInvisible = true;
    }
}

void ConveyorBeltSushi::OnSushiDrag() {
    EventManager::StopListening(events::ConveyorBeltMoved, conveyorBeltMovedAction);
}

void ConveyorBeltSushi::AfterTap() {
    EventManager::TriggerEvent(events::SushiTapped, this);
    RenderParticleAndPrice();
    EventManager::StopListening(events::ConveyorBeltMoved, conveyorBeltMovedAction);
    ResetSushi();
}

}  // namespace game
