#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/ui/UINode.h"

namespace eng {

// Lays a UI element out inside its parent's rectangle, in reference pixels. The anchors are
// fractions of the parent's rectangle; the element's size is the anchors' span plus sizeDelta;
// the object's local position is the anchored position (the pivot's offset from the anchors'
// pivot point), so position, rotation and scale animations work on UI as on sprites.
// Placed in the world instead of on a canvas, 100 units make one world unit and only the size
// and pivot count.
class RectTransform : public Component {
  public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{100.0f, 100.0f};

    Vec2 anchoredPosition() const { return transform().localPosition(); }
    void SetAnchoredPosition(Vec2 p) { transform().SetLocalPosition(p); }

    // A fixed-size element pinned to one point of its parent (anchor and pivot both `at`
    // unless told otherwise).
    void Place(Vec2 anchor, Vec2 position, Vec2 size);
    void Place(Vec2 anchor, Vec2 pivotAt, Vec2 position, Vec2 size);
    // Fills the parent, less the given margins.
    void Stretch(float left = 0.0f, float bottom = 0.0f, float right = 0.0f, float top = 0.0f);

    // Where the element was laid out the last time its canvas was walked (drawn or touched).
    const UINode& lastNode() const { return _node; }
    void SetLastNode(const UINode& n) { _node = n; }

  private:
    UINode _node;
};

}  // namespace eng
