#pragma once
#include "engine/core/Math.h"

namespace game {

// Something a finger can drag and swipe away.
class ISwipeHandler {
  public:
    virtual ~ISwipeHandler() = default;
    virtual void OnDrag(eng::Vec2 newPos, eng::Vec2 offset, eng::Vec2 touchStartPosition) = 0;
    virtual void OnSwipe(float angle, float velocity, eng::Vec2 deltaPos) = 0;
};

}  // namespace game
