#pragma once
#include "engine/core/Math.h"

namespace eng {

// The main orthographic camera. Screen points are pixels with the origin at the bottom left.
// orthographicSize is half the visible height in world units.
class Camera {
public:
    static Camera& main();
    float orthographicSize = 5.0f;
    Vec2 position{};  // world point at the screen centre (shake moves it)
    int pixelWidth = 1080;
    int pixelHeight = 1920;

    Vec3 WorldToScreenPoint(Vec3 world) const;
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    float pixelsPerUnit() const { return pixelHeight / (2.0f * orthographicSize); }
    float halfWidth() const { return orthographicSize * pixelWidth / static_cast<float>(pixelHeight); }
};

}  // namespace eng
