#pragma once
#include "engine/core/Math.h"

namespace eng {

class RectTransform;
class Transform;

// One UI element laid out on its canvas: where its local origin (its pivot) lands in canvas
// units, its local axes (rotation and scale), and its rectangle in local units around the pivot.
// Canvas units are reference pixels with the origin at the bottom left.
struct UINode {
    Vec2 origin;
    Vec2 ax{1.0f, 0.0f};
    Vec2 ay{0.0f, 1.0f};
    Vec2 rectMin;
    Vec2 rectMax;

    Vec2 size() const { return rectMax - rectMin; }
    Vec2 ToCanvas(Vec2 local) const { return origin + ax * local.x + ay * local.y; }
    // False when the axes have collapsed (scale 0).
    bool ToLocal(Vec2 canvas, Vec2& local) const;
    bool Contains(Vec2 canvas) const;
    // The node of a child laid out by `rt` (or filling this rectangle when it has none) and
    // moved, turned and scaled by its transform.
    UINode Child(const RectTransform* rt, const Transform& t) const;
};

}  // namespace eng
