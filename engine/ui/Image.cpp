#include "engine/ui/Image.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/Sprite.h"
#include "engine/ui/RectTransform.h"

namespace eng {

void Image::SetNativeSize() {
    if (!sprite) return;
    RectTransform* rt = gameObject()->GetComponent<RectTransform>();
    if (!rt) rt = gameObject()->AddComponent<RectTransform>();
    rt->sizeDelta = sprite->size * Sprites::kUnitsPerWorldUnit;
}

void Image::DrawUnboxed(const DrawContext& ctx, const PixelFrame& frame, float basePx) {
    const Vec2 size = sprite ? sprite->size * Sprites::kUnitsPerWorldUnit : Vec2{100.0f, 100.0f};
    DrawIn(ctx, frame, size * -0.5f, size * 0.5f, basePx);
}

void Image::DrawIn(const DrawContext& ctx, const PixelFrame& frame, Vec2 lo, Vec2 hi, float basePx) {
    const Color c = drawnColor();
    if (c.a <= 0.0f && !ctx.prepareOnly) return;
    const float fill = fillMethod == FillMethod::Horizontal ? Clamp01(fillAmount) : 1.0f;
    // An empty bar is still rasterised ahead: it fills later.
    if (fill <= 0.0f && !ctx.prepareOnly) return;
    const Sprite* s = drawnSprite();
    if (s && preserveAspect && s->size.x > 0.0f && s->size.y > 0.0f) {
        const Vec2 box = hi - lo;
        const float k = std::min(box.x / s->size.x, box.y / s->size.y);
        const Vec2 fit = s->size * k;
        const Vec2 mid = (lo + hi) * 0.5f;
        lo = mid - fit * 0.5f;
        hi = mid + fit * 0.5f;
    }
    const float w = hi.x - lo.x;
    const Vec2 full{lo.x, hi.x};  // the bar's ends when full
    if (fillFromRight)
        lo.x = hi.x - w * fill;
    else
        hi.x = lo.x + w * fill;
    if (!s) {
        DrawQuad(ctx, frame, lo.x, lo.y, hi.x, hi.y, nullptr, nullptr, c);
        return;
    }
    const float lenX = std::sqrt(frame.ax.SqrLength()), lenY = std::sqrt(frame.ay.SqrLength());
    const float objectScale = std::max(lenX, lenY) / basePx;
    // Pixels per source unit at scale 1; a stretched image is rasterised for its longer stretch.
    const float h = hi.y - lo.y;
    const float base = std::max(w * basePx / s->sourceSize.x, h * basePx / s->sourceSize.y);
    if (ctx.prepareOnly) {
        // And the sizes its animations grow it through, so growing rasterises nothing in play.
        DrawContext steps = ctx;
        steps.growthSteps = true;
        ForGrowthSteps(objectScale, AnimatedGrowth(*gameObject()), [&](float scale) {
            if (fill >= 1.0f)
                DrawSprite(steps, frame, lo.x, lo.y, hi.x, hi.y, *s, base, scale, c);
            else
                RenderDevice::Get(*s, RenderDevice::RasterScale(base, scale), false,
                                  RenderDevice::kGrowthBuckets);
        });
    }
    if (ctx.prepareOnly && fillMethod == FillMethod::Horizontal) {
        // A full bar is drawn from another raster than a part-filled one: both are made, as it
        // fills and drains in play.
        DrawSprite(ctx, frame, full.x, lo.y, full.y, hi.y, *s, base, objectScale, c);
        RenderDevice::Get(*s, RenderDevice::RasterScale(base, objectScale));
        return;
    }
    if (fill >= 1.0f) {
        DrawSprite(ctx, frame, lo.x, lo.y, hi.x, hi.y, *s, base, objectScale, c);
        return;
    }
    const float scale = RenderDevice::RasterScale(base, objectScale);
    const SpriteTexture tex =
        objectScale > 1.0f + 1e-4f ? RenderDevice::GetGrowing(*s, scale) : RenderDevice::Get(*s, scale);
    if (!tex.texture) return;
    SDL_Rect src{0, 0, tex.width, tex.height};
    if (fill < 1.0f) {
        src.w = std::max(1, static_cast<int>(std::lround(tex.width * fill)));
        if (fillFromRight) src.x = tex.width - src.w;
    }
    DrawQuad(ctx, frame, lo.x, lo.y, hi.x, hi.y, tex.texture, &src, c);
}

}  // namespace eng
