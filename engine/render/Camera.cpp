/*
 * Maps between world units and screen pixels around one shared camera; at the default 192 pixels
 * per unit, world (0, 0) lands on pixel (540, 960).
 */
#include "engine/render/Camera.h"

namespace eng {

Camera& Camera::main() {
    static Camera cam;
    return cam;
}

Vec3 Camera::WorldToScreenPoint(Vec3 w) const {
    const float ppu = pixelsPerUnit();
    return {(w.x - position.x) * ppu + pixelWidth * 0.5f, (w.y - position.y) * ppu + pixelHeight * 0.5f, w.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 s) const {
    const float ppu = pixelsPerUnit();
    return {(s.x - pixelWidth * 0.5f) / ppu + position.x, (s.y - pixelHeight * 0.5f) / ppu + position.y, s.z};
}

}  // namespace eng
