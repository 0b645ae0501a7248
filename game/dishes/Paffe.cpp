/*
 * Lets a power-up ride the belt by following each step event, and lets go of the belt when it is
 * tapped, dragged or disabled. A swipe is passed on to PowerUp, which throws the item.
 */
#include "game/dishes/Paffe.h"

#include "engine/core/World.h"
#include "engine/render/ParticleSystem.h"
#include "game/core/EventManager.h"
#include "game/dishes/PaffeView.h"

namespace game {

void Paffe::OnStart() {
    conveyorBeltMovedAction = Listener::Of<&Paffe::OnConveyorBeltMoved>(this);
    EventManager::StartListening(events::ConveyorBeltMoved, conveyorBeltMovedAction);
}

void Paffe::OnConveyorBeltMoved(float step) {
    eng::Transform& t = root()->transform();
    const eng::Vec2 p = t.position();
    t.SetPosition({p.x + step, p.y});
}

void Paffe::OnUpdate() {
    if (!initialized && !isInvisible()) {
        destroyIfInvisible = true;
        initialized = true;
    }
}

void Paffe::OnTap() {
    if (!touchAreaEnabled()) return;
    // Sent before GiveBack, since PaffeView::PaffeOf returns null for an item that is back in the
    // pool.
    EventManager::TriggerEvent(events::PaffeTapped, this);
    EventManager::StopListening(events::ConveyorBeltMoved, conveyorBeltMovedAction);
    GiveBack();
}

void Paffe::Renew() {
    // The flags of the last use go first, before PowerUp::Renew restarts the behaviour; a leftover
    // isSwiped would make OnSwipe ignore the next throw.
    isDragged = false;
    isSwiped = false;
    initialized = false;
    PowerUp::Renew();
}

// Put away: the belt no longer carries it.
void Paffe::OnDisable() {
    EventManager::StopListening(events::ConveyorBeltMoved, conveyorBeltMovedAction);
}

void Paffe::OnDrag(eng::Vec2 newPos, eng::Vec2, eng::Vec2) {
    EventManager::StopListening(events::ConveyorBeltMoved, conveyorBeltMovedAction);
    root()->transform().SetPosition(newPos);
    isDragged = true;
}

void Paffe::OnSwipe(float angle, float velocity, eng::Vec2) {
    if (!touchAreaEnabled() || isSwiped) return;
    if (PaffeView* v = PaffeView::Of(root()); v && v->sparkles) v->sparkles->Stop();
    isSwiped = true;
    SwipeAway(angle, velocity);
}

}  // namespace game
