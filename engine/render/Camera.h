#pragma once
#include "engine/core/Math.h"

namespace eng {

// The main orthographic camera. Screen points are pixels with the origin at the bottom left.
// orthographicSize is half the visible height in world units. The render system keeps
// pixelWidth and pixelHeight equal to the output's size.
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
    // Back to the reference screen, size 5, centred on the origin (tests, new runs).
    void Reset() { *this = Camera{}; }
};

}  // namespace eng
