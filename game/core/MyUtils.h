#pragma once
#include <type_traits>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace game {

// Geometry and screen helpers shared by the touch controller and the off-screen tests.
class MyUtils {
  public:
    static constexpr float Rad2Deg = 57.29578f;

    // Direction from start to end in degrees with the y axis pointing down: right 0, up -90,
    // down 90, left 180.
    static float ComputeAngle(eng::Vec2 start, eng::Vec2 end);
    static eng::Vec2 GetTouchWorldPosition(eng::Vec3 touchScreenPos);

    // The object's first behaviour as T, or nothing; later behaviours are not looked at.
    template <typename T>
    static T* GetInterface(const eng::GameObject* gObj) {
        static_assert(std::is_abstract_v<T> && !std::is_base_of_v<eng::Component, T>,
                      "Specified type is not an interface!");
        if (!gObj || !gObj->IsAlive()) return nullptr;
        return dynamic_cast<T*>(gObj->FirstBehaviour());
    }

    // Screen rectangle of a world box: x, y from the top left, width, height in pixels.
    static eng::Rect BoundsToScreenRect(const eng::Bounds& bounds);
    // Out when the pivot is a whole sprite size beyond an edge.
    static bool isObjectOutOfScreen(const eng::GameObject* gObj);
};

}  // namespace game
