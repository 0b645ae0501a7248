/*
 * Declares the power-up that rides the belt, with the state of its current use, which Renew
 * clears.
 */
#pragma once
#include "game/core/Listener.h"
#include "game/dishes/PowerUp.h"

namespace game {

class Paffe : public PowerUp {
  public:
    bool isDragged = false;
    bool isSwiped = false;
    // Set when the item is first seen; until then being out of sight does not send it back to the
    // pool.
    bool initialized = false;
    TypedListener<float> conveyorBeltMovedAction;

    void OnConveyorBeltMoved(float step);
    void OnTap() override;
    void OnDrag(eng::Vec2 newPos, eng::Vec2 offset, eng::Vec2 touchStartPosition) override;
    void OnSwipe(float angle, float velocity, eng::Vec2 deltaPos) override;
    void Renew() override;
    void OnDisable() override;

  protected:
    void OnStart() override;
    void OnUpdate() override;
};

}  // namespace game
