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
    Vec2 lo, hi;
    if (const auto* rt = gameObject()->GetComponent<RectTransform>()) {
        lo = {-rt->pivot.x * rt->sizeDelta.x, -rt->pivot.y * rt->sizeDelta.y};
        hi = lo + rt->sizeDelta;
    } else {
        const Vec2 size = NaturalSize(basePx);
        lo = size * -0.5f;
        hi = size * 0.5f;
    }
    DrawIn(ctx, f, lo, hi, basePx);
}

PixelFrame CanvasToPixels(const UINode& n, float s, int outputHeight) {
    return {{n.origin.x * s, outputHeight - n.origin.y * s},
            {n.ax.x * s, -n.ax.y * s},
            {n.ay.x * s, -n.ay.y * s}};
}

}  // namespace eng
