#pragma once
#include "engine/core/Math.h"
#include "engine/render/Graphic.h"
#include "engine/render/WorldDrawable.h"

namespace eng {

// A straight stroke between two points, tapering from startWidth to endWidth and blending
// from startColor to endColor (both tinted by `color`, so a fade animation reaches it).
class LineRenderer : public Graphic, public WorldDrawable {
  public:
    Vec2 start;
    Vec2 end{1.0f, 0.0f};
    bool useWorldSpace = true;  // false: the points are local to the object
    float startWidth = 0.05f;   // world units
    float endWidth = 0.05f;
    Color startColor{};
    Color endColor{};
    int sortingOrder = 0;

    void SetPositions(Vec2 a, Vec2 b) {
        start = a;
        end = b;
    }
    // The two points in world space.
    Vec2 worldStart() const;
    Vec2 worldEnd() const;

    int drawOrder() const override { return sortingOrder; }
    bool drawVisible() const override;
    void DrawWorld(const DrawContext& ctx) override;

  protected:
    void OnAttach() override { RegisterDrawable(); }
    void OnDetach() override { UnregisterDrawable(); }
};

}  // namespace eng
