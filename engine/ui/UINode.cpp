/*
 * Works out where a UI element lies on its canvas from its parent's node, and maps canvas points
 * back into an element's own units. Child carries the layout down the tree one level at a time,
 * while Contains goes through ToLocal, so hit tests follow the same rotation and scale.
 */
#include "engine/ui/UINode.h"

#include <cmath>

#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"

namespace eng {

bool UINode::ToLocal(Vec2 canvas, Vec2& local) const {
    const float det = ax.x * ay.y - ax.y * ay.x;
    // Collapsed axes have no inverse, so the division below would blow up; local is left
    // untouched.
    if (std::fabs(det) < 1e-9f) return false;
    const Vec2 d = canvas - origin;
    local = {(d.x * ay.y - d.y * ay.x) / det, (ax.x * d.y - ax.y * d.x) / det};
    return true;
}

bool UINode::Contains(Vec2 canvas) const {
    Vec2 p;
    if (!ToLocal(canvas, p)) return false;
    return p.x >= rectMin.x && p.x <= rectMax.x && p.y >= rectMin.y && p.y <= rectMax.y;
}

UINode UINode::Child(const RectTransform* rt, const Transform& t) const {
    const Vec2 anchorMin = rt ? rt->anchorMin : Vec2{0.0f, 0.0f};
    const Vec2 anchorMax = rt ? rt->anchorMax : Vec2{1.0f, 1.0f};
    const Vec2 pivot = rt ? rt->pivot : Vec2{0.5f, 0.5f};
    const Vec2 sizeDelta = rt ? rt->sizeDelta : Vec2{};
    const Vec2 parentSize = size();
    const Vec2 boxMin{rectMin.x + parentSize.x * anchorMin.x, rectMin.y + parentSize.y * anchorMin.y};
    const Vec2 boxMax{rectMin.x + parentSize.x * anchorMax.x, rectMin.y + parentSize.y * anchorMax.y};
    const Vec2 box = boxMax - boxMin;
    // sizeDelta adds to the anchored box: a parent 1000 wide, anchors 0.25 to 0.75 and a sizeDelta
    // of -40 give 460.
    const Vec2 sz = box + sizeDelta;
    // The anchored position places the pivot relative to the anchors' own pivot point.
    const Vec2 anchorRef{boxMin.x + box.x * pivot.x, boxMin.y + box.y * pivot.y};
    const Vec2 at = anchorRef + t.localPosition();

    const float r = t.localRotation() * kDeg2Rad;
    const float c = std::cos(r), s = std::sin(r);
    const Vec2 scale = t.localScale();
    UINode n;
    n.origin = ToCanvas(at);
    n.ax = (ax * c + ay * s) * scale.x;
    n.ay = (ax * -s + ay * c) * scale.y;
    n.rectMin = {-pivot.x * sz.x, -pivot.y * sz.y};
    n.rectMax = {(1.0f - pivot.x) * sz.x, (1.0f - pivot.y) * sz.y};
    return n;
}

}  // namespace eng
