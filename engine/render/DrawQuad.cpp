/*
 * Turns local rectangles and sprites into pixel draws, with a software path tried first where one
 * applies and SDL as the fallback. A transform becomes a pixel frame, an origin plus the pixel
 * vectors of the local x and y axes, and the later steps work from that frame alone. Sprites first
 * pick a raster to suit their size on screen, then go through the textured quad code, which hands
 * turned or mirrored frames to the general version. In a prepare-only pass rasters are fetched but
 * nothing is drawn.
 */
#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderDeviceState.h"
#include "engine/render/SoftBlit.h"

namespace eng {

using namespace render_detail;  // the device's own state

namespace {

// Pixel y grows downward, so an upright frame has ay.y below zero. Mirrored and half-turned frames
// fail the sign tests although their axes are straight.
bool AxisAligned(const PixelFrame& f) {
    return std::fabs(f.ax.y) < 1e-4f && std::fabs(f.ay.x) < 1e-4f && f.ax.x > 0.0f && f.ay.y < 0.0f;
}

// The pixel box of the local rectangle; false when it misses the output.
bool InView(const DrawContext& ctx, const PixelFrame& frame, float x0, float y0, float x1, float y1) {
    // All four corners are mapped because a turned rectangle can reach furthest with any of them.
    // The box around them may overlap the output where the shape itself does not, so true means
    // possibly visible.
    const Vec2 p[4] = {frame.Map({x0, y0}), frame.Map({x1, y0}), frame.Map({x1, y1}), frame.Map({x0, y1})};
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const Vec2& q : p) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    return maxX > 0.0f && maxY > 0.0f && minX < static_cast<float>(ctx.width) &&
           minY < static_cast<float>(ctx.height);
}

}  // namespace

// Mapping the origin and the two unit points picks up turn, scale and mirroring together. At 192
// pixels per unit an unturned object of scale 1 gets axes (192, 0) and (0, -192); y is negated
// because world y points up.
PixelFrame DrawContext::FrameOf(const Transform& t) const {
    const Vec2 o = t.TransformPoint({0.0f, 0.0f});
    const Vec2 x = t.TransformPoint({1.0f, 0.0f}) - o;
    const Vec2 y = t.TransformPoint({0.0f, 1.0f}) - o;
    return {WorldToPixel(o), {x.x * ppu, -x.y * ppu}, {y.x * ppu, -y.y * ppu}};
}

DrawContext DrawContext::OfMainCamera() {
    const Camera& cam = Camera::main();
    DrawContext ctx;
    ctx.renderer = RenderDevice::renderer();
    ctx.width = cam.pixelWidth;
    ctx.height = cam.pixelHeight;
    ctx.ppu = cam.pixelsPerUnit();
    ctx.cameraPosition = cam.position;
    return ctx;
}

void DrawQuad(const DrawContext& ctx, const PixelFrame& frame, float x0, float y0, float x1, float y1,
              SDL_Texture* texture, const SDL_Rect* src, Color color) {
    // An alpha of 0.002 is about half a step in eight bits, too faint to show.
    if (!ctx.renderer || ctx.prepareOnly || color.a <= 0.002f) return;
    if (!InView(ctx, frame, x0, y0, x1, y1)) return;
    const SDL_Color c = ToColor(color);
    // Plain fills are left out of this count.
    if (texture) ++Dev().quadCount;
    if (!texture) {
        if (AxisAligned(frame)) {
            // Local y points up, so the top left on screen is (x0, y1) and the bottom right (x1,
            // y0).
            const Vec2 lo = frame.Map({x0, y1}), hi = frame.Map({x1, y0});
            const SDL_Rect r = WholePixels({lo.x, lo.y, hi.x - lo.x, hi.y - lo.y});
            if (RenderDevice::SoftFill(r, color)) return;
            SDL_SetRenderDrawBlendMode(ctx.renderer, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(ctx.renderer, c.r, c.g, c.b, c.a);
            // FlushSoft comes before each draw handed to SDL in this code, and a new SDL path here
            // has to keep to that.
            RenderDevice::FlushSoft();
            SDL_RenderFillRect(ctx.renderer, &r);
            // An opaque fill switched blending off, so the renderer is put back to blending for
            // later draws.
            SDL_SetRenderDrawBlendMode(ctx.renderer, SDL_BLENDMODE_BLEND);
            return;
        }
        const Vec2 p[4] = {frame.Map({x0, y0}), frame.Map({x1, y0}), frame.Map({x1, y1}),
                           frame.Map({x0, y1})};
        SDL_Vertex v[4];
        for (int i = 0; i < 4; ++i) v[i] = {{p[i].x, p[i].y}, c, {0.0f, 0.0f}};
        static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
        RenderDevice::FlushSoft();
        SDL_RenderGeometry(ctx.renderer, nullptr, v, 4, kIndices, 6);
        return;
    }
    const float lenX = std::sqrt(frame.ax.SqrLength()), lenY = std::sqrt(frame.ay.SqrLength());
    // An axis shrunk to nothing covers no pixels and has no direction to take an angle from.
    if (lenX < 1e-6f || lenY < 1e-6f) return;
    Vec2 ax = frame.ax;
    float u0 = x0 * lenX, u1 = x1 * lenX;
    SDL_RendererFlip flip = SDL_FLIP_NONE;
    // On screen (y down) an unmirrored frame turns clockwise from x to y; a mirrored one is
    // drawn as its horizontal flip.
    if (frame.ax.x * frame.ay.y - frame.ax.y * frame.ay.x > 0.0f) {
        // Reversing the axis also reverses the range along it: x from 1 to 3 at 10 pixels per unit
        // becomes -30 to -10, the same place on screen.
        ax = -ax;
        u0 = -x1 * lenX;
        u1 = -x0 * lenX;
        flip = SDL_FLIP_HORIZONTAL;
    }
    const float v0 = -y1 * lenY, v1 = -y0 * lenY;
    const double angle = std::atan2(ax.y, ax.x) * kRad2Deg;
    const SDL_FRect dst{frame.origin.x + u0, frame.origin.y + v0, u1 - u0, v1 - v0};
    // SDL turns about a point measured from the corner of `dst`; this one is the frame's origin.
    const SDL_FPoint centre{-u0, -v0};
    SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(texture, c.a);
    if (std::fabs(angle) < 1e-3) {
        const SDL_Rect whole = WholePixels(dst);
        if (whole.w <= 0 || whole.h <= 0) return;
        SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
        SDL_GetTextureBlendMode(texture, &mode);
        // The software copy is told only whether to blend, so flips and other blend modes go to
        // SDL.
        if (flip == SDL_FLIP_NONE && (mode == SDL_BLENDMODE_BLEND || mode == SDL_BLENDMODE_NONE) &&
            RenderDevice::SoftCopy(texture, src, whole, color, mode == SDL_BLENDMODE_BLEND))
            return;
        RenderDevice::FlushSoft();
        if (flip == SDL_FLIP_NONE)
            SDL_RenderCopy(ctx.renderer, texture, src, &whole);
        else
            SDL_RenderCopyEx(ctx.renderer, texture, src, &whole, 0.0, nullptr, flip);
        return;
    }
    // Turned: the texture's top left lands where the rectangle's does, mirrored or not.
    const Vec2 topLeft = frame.Map({x0, y1});
    // The shape is given as its top left corner and the two edges leaving it, to the top right and
    // to the bottom left.
    if (RenderDevice::SoftQuad(
            texture, src, {topLeft, frame.Map({x1, y1}) - topLeft, frame.Map({x0, y0}) - topLeft}, color))
        return;
    RenderDevice::FlushSoft();
    SDL_RenderCopyExF(ctx.renderer, texture, src, &dst, angle, &centre, flip);
}

void DrawQuad(const DrawContext& ctx, const PixelFrame& frame, float x0, float y0, float x1, float y1,
              const SpriteTexture& t, Color color) {
    if (!t.texture || ctx.prepareOnly) return;
    if (!ctx.renderer || color.a <= 0.002f || !AxisAligned(frame)) {
        // An earlier opaque draw may have left this texture with blending off, so the mode is set
        // again before the general path reads it.
        SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
        DrawQuad(ctx, frame, x0, y0, x1, y1, t.texture, nullptr, color);
        return;
    }
    if (!InView(ctx, frame, x0, y0, x1, y1)) return;
    ++Dev().quadCount;
    const Vec2 lo = frame.Map({x0, y1}), hi = frame.Map({x1, y0});
    const SDL_FRect dst{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    SDL_Rect whole = WholePixels(dst);
    // Within a pixel of its own size it is the raster made for this size: copied one to one.
    if (std::fabs(dst.w - static_cast<float>(t.width)) < 1.0f &&
        std::fabs(dst.h - static_cast<float>(t.height)) < 1.0f) {
        // For a raster 121 wide and a target of 120.6, the width becomes exactly 121, so rounding
        // cannot cause a rescale.
        whole.w = t.width;
        whole.h = t.height;
    }
    if (whole.w <= 0 || whole.h <= 0) return;
    const SDL_Color c = ToColor(color);
    SDL_SetTextureColorMod(t.texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(t.texture, c.a);
    // Even an opaque raster has to blend once the tint is translucent.
    const bool blend = !(t.opaque && c.a == 255);
    if (RenderDevice::SoftCopy(t.texture, nullptr, whole, color, blend)) return;
    RenderDevice::FlushSoft();
    SDL_SetTextureBlendMode(t.texture, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_RenderCopy(ctx.renderer, t.texture, nullptr, &whole);
}

void DrawSprite(const DrawContext& ctx, const PixelFrame& frameIn, float x0, float y0, float x1, float y1,
                const Sprite& s, float baseScale, float objectScale, Color color) {
    PixelFrame frame = frameIn;
    // A mirrored frame without a turn is the unmirrored frame over the mirrored raster.
    bool mirrored = false;
    if (std::fabs(frame.ax.y) < 1e-4f && std::fabs(frame.ay.x) < 1e-4f && frame.ax.x < 0.0f &&
        frame.ay.y < 0.0f) {
        mirrored = true;
        frame.ax = -frame.ax;
        const float t = x0;
        // With the axis turned round, x from -1 to 3 becomes -3 to 1, covering the same pixels.
        x0 = -x1;
        x1 = -t;
    }
    // Preparing goes on for sprites out of view, so their rasters can be fetched before they
    // appear.
    if (!ctx.prepareOnly && !InView(ctx, frame, x0, y0, x1, y1)) return;
    // Up to its own size, a sprite is rasterised for exactly the pixels it covers at full size
    // and copied one to one there (shrinking reuses that raster); one that grows is rasterised
    // in steps.
    SpriteTexture tex;
    if (objectScale < 1.0f + 1e-4f && objectScale > 1e-4f && AxisAligned(frame)) {
        // Dividing by the object's scale gives the size at scale 1: 60 pixels at scale 0.5 ask for
        // 120.
        const float w = (x1 - x0) * frame.ax.x / objectScale, h = (y1 - y0) * -frame.ay.y / objectScale;
        // The small subtraction absorbs float noise: 120.0004 stays 120, while 120.3 rounds up to
        // 121.
        tex = RenderDevice::GetSized(s, static_cast<int>(std::ceil(w - 1e-3f)),
                                     static_cast<int>(std::ceil(h - 1e-3f)), mirrored);
    } else {
        const float scale = RenderDevice::RasterScale(baseScale, objectScale);
        // Sprites that have not grown land here when turned, or when their scale is almost zero.
        if (!(objectScale > 1.0f + 1e-4f))
            tex = RenderDevice::Get(s, scale, mirrored, 0);
        else if (ctx.growthSteps)
            tex = RenderDevice::Get(s, scale, mirrored, RenderDevice::kGrowthBuckets);
        else if (ctx.prepareOnly)  // the size it holds now
            tex = RenderDevice::Get(s, scale, mirrored, RenderDevice::kFineBuckets);
        else
            tex = RenderDevice::GetGrowing(s, scale, mirrored);
    }
    if (!ctx.prepareOnly) DrawQuad(ctx, frame, x0, y0, x1, y1, tex, color);
}

}  // namespace eng
