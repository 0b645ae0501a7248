/*
 * Draws a sprite placed in the world, once or as copies repeated along x. Attaching enters the
 * component in the shared drawable list and detaching takes it out. DrawWorld, PrepareWorld and
 * PrepareRaster all go through Draw, which turns the transform into a pixel frame and hands
 * rectangles to DrawSprite. DrawWorld expects drawVisible to have been true, since that is where
 * the sprite is tested.
 */
#include "engine/render/SpriteRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Sprite.h"

namespace eng {

namespace {
// The sprite's rectangle in the object's local space (world units, pivot at the origin).
void LocalRect(const Sprite& s, bool flipX, float& x0, float& y0, float& x1, float& y1) {
    x0 = -s.pivot.x * s.size.x;
    x1 = (1.0f - s.pivot.x) * s.size.x;
    // Mirroring about the pivot negates and swaps the ends, which keeps x0 below x1: width 2 with
    // pivot 0.25 gives -0.5..1.5, flipped -1.5..0.5.
    if (flipX) {
        const float t = x0;
        x0 = -x1;
        x1 = -t;
    }
    y0 = -s.pivot.y * s.size.y;
    y1 = (1.0f - s.pivot.y) * s.size.y;
}
}  // namespace

void SpriteRenderer::OnAttach() {
    RegisterDrawable();
}
void SpriteRenderer::OnDetach() {
    UnregisterDrawable();
}

Bounds SpriteRenderer::bounds() const {
    const Transform& t = transform();
    if (!sprite) {
        const Vec2 p = t.position();
        return {p, p};
    }
    float x0, y0, x1, y1;
    LocalRect(*sprite, flipX, x0, y0, x1, y1);
    // All four corners are needed, since under rotation any of them may be the outermost.
    const Vec2 c[4] = {t.TransformPoint({x0, y0}), t.TransformPoint({x1, y0}), t.TransformPoint({x1, y1}),
                       t.TransformPoint({x0, y1})};
    Bounds b{c[0], c[0]};
    for (const Vec2& p : c) {
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
    }
    return b;
}

bool SpriteRenderer::drawVisible() const {
    return sprite && color.a > 0.0f && isActiveAndEnabled();
}

void SpriteRenderer::DrawWorld(const DrawContext& ctx) {
    Draw(ctx, *sprite);
}

void SpriteRenderer::PrepareWorld(const DrawContext& ctx) {
    // Visibility is not tested, so a disabled or fully transparent sprite is prepared too.
    if (!sprite || IsDestroying()) return;
    Draw(ctx, *sprite);
    // And the sizes its animations grow it through, so growing rasterises nothing in play.
    if (const float growth = AnimatedGrowth(*gameObject()); growth > 1.0f) {
        const PixelFrame f = ctx.FrameOf(transform());
        const float now = std::max(std::sqrt(f.ax.SqrLength()), std::sqrt(f.ay.SqrLength())) / ctx.ppu;
        DrawContext steps = ctx;
        steps.growthSteps = true;
        ForGrowthSteps(now, growth, [&](float scale) { Draw(steps, *sprite, scale); });
    }
}

void SpriteRenderer::PrepareRaster(const Sprite& s) const {
    if (!RenderDevice::renderer()) return;
    DrawContext ctx = DrawContext::OfMainCamera();
    ctx.prepareOnly = true;
    Draw(ctx, s);
}

void SpriteRenderer::Draw(const DrawContext& ctx, const Sprite& s, float scaleAsked) const {
    PixelFrame f = ctx.FrameOf(transform());
    float x0, y0, x1, y1;
    // Taken unflipped because f.ax carries the flip below; doing both would cancel out.
    LocalRect(s, false, x0, y0, x1, y1);
    if (flipX) f.ax = -f.ax;  // mirror about the pivot
    const float objectScale =
        scaleAsked >= 0.0f ? scaleAsked
                           : std::max(std::sqrt(f.ax.SqrLength()), std::sqrt(f.ay.SqrLength())) / ctx.ppu;
    const float base = ctx.ppu * s.size.x / s.sourceSize.x;
    if (tiling == SpriteTiling::None) {
        DrawSprite(ctx, f, x0, y0, x1, y1, s, base, objectScale, color);
        return;
    }
    // The copies whose pixel span meets the output, counted from the object's own one (k = 0).
    const float step = tileStep > 0.0f ? tileStep : s.size.x;
    const float stepPx = f.ax.x * step;
    // Smaller steps would divide by almost nothing and ask for a huge number of copies, so nothing
    // is drawn.
    if (std::fabs(stepPx) < 1.0f) return;
    const float left = std::min(f.Map({x0, 0.0f}).x, f.Map({x1, 0.0f}).x);
    const float right = std::max(f.Map({x0, 0.0f}).x, f.Map({x1, 0.0f}).x);
    const float a = -right / stepPx, b = (static_cast<float>(ctx.width) - left) / stepPx;
    // With width 1920, a span of 900..1000 and a step of 100, a is -10 and b is 10.2, so k runs
    // from -10 to 10. A negative stepPx swaps which of the two is smaller, hence min and max.
    const int first = static_cast<int>(std::ceil(std::min(a, b)));
    const int last = static_cast<int>(std::floor(std::max(a, b)));
    for (int k = first; k <= last; ++k) {
        PixelFrame copy = f;
        const float offset = static_cast<float>(k) * step;
        if (tiling == SpriteTiling::Mirror && (k & 1) != 0) {
            // Mirrored about the copy's centre.
            const float mid = (x0 + x1) * 0.5f;
            // The rectangle is re-centred on mid, so negating ax turns the copy in place instead
            // of about the pivot.
            copy.origin = f.Map({offset + mid, 0.0f});
            copy.ax = -f.ax;
            DrawSprite(ctx, copy, x0 - mid, y0, x1 - mid, y1, s, base, objectScale, color);
        } else {
            copy.origin = f.Map({offset, 0.0f});
            DrawSprite(ctx, copy, x0, y0, x1, y1, s, base, objectScale, color);
        }
    }
}

}  // namespace eng
