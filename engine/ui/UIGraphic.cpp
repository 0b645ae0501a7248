/*
 * Places a graphic that has no canvas above it in the world, scaling its reference pixels to world
 * units, and turns canvas nodes into pixel frames.
 */
#include "engine/ui/UIGraphic.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UINode.h"

namespace eng {

bool UIGraphic::placedInWorld() const {
    return Canvas::Above(gameObject()) == nullptr;
}

bool UIGraphic::drawVisible() const {
    return color.a > 0.0f && isActiveAndEnabled() && placedInWorld();
}

void UIGraphic::DrawWorld(const DrawContext& ctx) {
    PixelFrame f = ctx.FrameOf(transform());
    f.ax = f.ax * kWorldUnitsPerPixel;
    f.ay = f.ay * kWorldUnitsPerPixel;
    const float basePx = ctx.ppu * kWorldUnitsPerPixel;
    if (const auto* rt = gameObject()->GetComponent<RectTransform>()) {
        // Corners are measured from the pivot: sizeDelta (200, 100) with pivot (0.5, 0) gives
        // (-100, 0) to (100, 100).
        const Vec2 lo{-rt->pivot.x * rt->sizeDelta.x, -rt->pivot.y * rt->sizeDelta.y};
        DrawIn(ctx, f, lo, lo + rt->sizeDelta, basePx);
    } else {
        DrawUnboxed(ctx, f, basePx);
    }
}

void UIGraphic::PrepareWorld(const DrawContext& ctx) {
    if (placedInWorld() && !IsDestroying()) DrawWorld(ctx);
}

PixelFrame CanvasToPixels(const UINode& n, float s, int outputHeight) {
    // Flips y: at s = 2 and height 1000, origin (10, 20) lands at (20, 960).
    return {{n.origin.x * s, outputHeight - n.origin.y * s},
            {n.ax.x * s, -n.ax.y * s},
            {n.ay.x * s, -n.ay.y * s}};
}

}  // namespace eng
