/*
 * Draws a line as four tinted corners in pixels, set off either side of it by half its width at
 * that end. DrawWorld takes the two ends in world space, maps them to pixels through the context,
 * and offers upright lines of even width to the software frame as a gradient. Other lines, and
 * upright ones the frame refuses, go to SDL as two triangles.
 */
#include "engine/render/LineRenderer.h"

#include <SDL.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/RenderDevice.h"

namespace eng {

namespace {
SDL_Color ToSdl(const Color& c) {
    auto b = [](float v) { return static_cast<Uint8>(std::lround(Clamp01(v) * 255.0f)); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}
Color Mul(const Color& a, const Color& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}
}  // namespace

Vec2 LineRenderer::worldStart() const {
    return useWorldSpace ? start : transform().TransformPoint(start);
}
Vec2 LineRenderer::worldEnd() const {
    return useWorldSpace ? end : transform().TransformPoint(end);
}

bool LineRenderer::drawVisible() const {
    return color.a > 0.0f && isActiveAndEnabled();
}

void LineRenderer::DrawWorld(const DrawContext& ctx) {
    if (ctx.prepareOnly) return;
    const Vec2 a = ctx.WorldToPixel(worldStart());
    const Vec2 b = ctx.WorldToPixel(worldEnd());
    const Vec2 dir = (b - a).Normalized();
    // A line whose ends meet has no direction to be widened across, so it draws nothing.
    if (dir.SqrLength() == 0.0f) return;
    const Vec2 n{-dir.y, dir.x};
    const Vec2 na = n * (startWidth * 0.5f * ctx.ppu), nb = n * (endWidth * 0.5f * ctx.ppu);
    // Upright and as wide at both ends (a ray of light): a rectangle whose rows each have one
    // colour, drawn in the frame's own code.
    if (std::fabs(a.x - b.x) < 1e-3f && std::fabs(startWidth - endWidth) < 1e-6f) {
        const float half = startWidth * 0.5f * ctx.ppu;
        // Each edge is rounded by itself: with a.x at 10.2 and a half width of 2.5, left is 8 and
        // right is 13.
        const int left = static_cast<int>(std::lround(a.x - half)),
                  right = static_cast<int>(std::lround(a.x + half));
        const int top = static_cast<int>(std::lround(std::min(a.y, b.y)));
        const int bottom = static_cast<int>(std::lround(std::max(a.y, b.y)));
        // a.y and b.y go in unsorted, so startColor stays at the start even when the line runs
        // upwards.
        if (RenderDevice::SoftGradient({left, top, right - left, bottom - top}, Mul(startColor, color),
                                       Mul(endColor, color), a.y, b.y))
            return;
    }
    const SDL_Color ca = ToSdl(Mul(startColor, color)), cb = ToSdl(Mul(endColor, color));
    const SDL_Vertex v[4] = {{{a.x + na.x, a.y + na.y}, ca, {0, 0}},
                             {{b.x + nb.x, b.y + nb.y}, cb, {0, 0}},
                             {{b.x - nb.x, b.y - nb.y}, cb, {0, 0}},
                             {{a.x - na.x, a.y - na.y}, ca, {0, 0}}};
    static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
    // Copies still waiting were asked for before this line and must land under it.
    RenderDevice::FlushSoft();
    SDL_RenderGeometry(ctx.renderer, nullptr, v, 4, kIndices, 6);
}

}  // namespace eng
