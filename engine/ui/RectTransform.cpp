/*
 * Presets that overwrite the anchors, pivot and size, then set the position.
 */
#include "engine/ui/RectTransform.h"

namespace eng {

void RectTransform::Place(Vec2 anchor, Vec2 position, Vec2 size) {
    Place(anchor, anchor, position, size);
}

void RectTransform::Place(Vec2 anchor, Vec2 pivotAt, Vec2 position, Vec2 size) {
    anchorMin = anchorMax = anchor;
    pivot = pivotAt;
    sizeDelta = size;
    SetAnchoredPosition(position);
}

void RectTransform::Stretch(float left, float bottom, float right, float top) {
    anchorMin = {0.0f, 0.0f};
    anchorMax = {1.0f, 1.0f};
    pivot = {0.5f, 0.5f};
    // Margins of 10 left and 30 right make the element 40 narrower than its parent and move its
    // centre 10 left.
    sizeDelta = {-(left + right), -(bottom + top)};
    SetAnchoredPosition({(left - right) * 0.5f, (bottom - top) * 0.5f});
}

}  // namespace eng
