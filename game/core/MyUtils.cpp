/*
 * Converts between world and screen space through the main camera, looked up afresh on each call,
 * and keeps no state of its own. The off-screen test takes a sprite's pixel size from the same box
 * conversion that gives callers a top-left rectangle.
 */
#include "game/core/MyUtils.h"

#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"

namespace game {

float MyUtils::ComputeAngle(eng::Vec2 start, eng::Vec2 end) {
    // Start minus end flips y: from (0,0) to (0,1) gives atan2(-1, 0), so -90. Equal points give
    // 0.
    const double a = std::atan2(static_cast<double>(start.y) - end.y, static_cast<double>(end.x) - start.x);
    return static_cast<float>(a) * Rad2Deg;
}

eng::Vec2 MyUtils::GetTouchWorldPosition(eng::Vec3 touchScreenPos) {
    return eng::Camera::main().ScreenToWorldPoint(touchScreenPos).xy();
}

eng::Rect MyUtils::BoundsToScreenRect(const eng::Bounds& bounds) {
    const eng::Camera& cam = eng::Camera::main();
    const eng::Vec3 a = cam.WorldToScreenPoint({bounds.min.x, bounds.max.y, 0});
    const eng::Vec3 b = cam.WorldToScreenPoint({bounds.max.x, bounds.min.y, 0});
    // Screen y grows upwards here, so the top edge is flipped: height 1000 with a.y 800 and b.y
    // 700 gives y 200, height 100.
    return {a.x, static_cast<float>(cam.pixelHeight) - a.y, b.x - a.x, a.y - b.y};
}

bool MyUtils::isObjectOutOfScreen(const eng::GameObject* gObj) {
    if (!gObj) return true;
    const eng::Camera& cam = eng::Camera::main();
    const eng::Vec3 s = cam.WorldToScreenPoint(gObj->transform().position());
    // A centre on the screen keeps the object on it whatever its size (the size is never
    // negative while the camera's scale is positive): no need for the sprite's bounds.
    const bool centreInside = s.x >= 0 && s.y >= 0 && s.x <= static_cast<float>(cam.pixelWidth) &&
                              s.y <= static_cast<float>(cam.pixelHeight);
    if (centreInside && cam.pixelsPerUnit() > 0) return false;
    // Without a sprite the size stays zero and the pivot alone decides.
    float w = 0, h = 0;
    if (auto* r = gObj->GetComponent<eng::SpriteRenderer>()) {
        const eng::Rect rect = BoundsToScreenRect(r->bounds());
        w = rect.width;
        h = rect.height;
    }
    // With w 100 on a screen 800 wide, x must pass -100 or 900; exactly there still counts as
    // inside.
    return s.x + w < 0 || s.y + h < 0 || s.x - w > static_cast<float>(cam.pixelWidth) ||
           s.y - h > static_cast<float>(cam.pixelHeight);
}

}  // namespace game
