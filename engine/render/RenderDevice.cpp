#include "engine/render/RenderDevice.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/Sprite.h"

namespace eng {

namespace {

constexpr int kBucketsPerOctave = 32;
constexpr int kMaxTextureSide = 4096;
constexpr int kSoftDotSize = 64;

struct Device {
    SDL_Renderer* renderer = nullptr;
    uint32_t generation = 1;
    std::unordered_map<uint64_t, SpriteTexture> sprites;
    SDL_Texture* softDot = nullptr;
    uint64_t rasterCount = 0;
};
Device& Dev() {
    static Device d;
    return d;
}

Uint8 ToByte(float v) {
    return static_cast<Uint8>(std::lround(Clamp01(v) * 255.0f));
}

SDL_Texture* ToTexture(SDL_Surface* surface) {
    if (!surface) return nullptr;
    SDL_Texture* t = SDL_CreateTextureFromSurface(Dev().renderer, surface);
    SDL_FreeSurface(surface);
    if (!t) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

SpriteTexture Rasterise(const Sprite& s, float scale) {
    SpriteTexture out;
    SDL_RWops* rw = SDL_RWFromConstMem(s.data.data(), static_cast<int>(s.data.size()));
    if (!rw) return out;
    SDL_Surface* surface = nullptr;
    if (s.vector) {
        const int w = std::clamp(static_cast<int>(std::ceil(s.sourceSize.x * scale)), 1, kMaxTextureSide);
        surface = IMG_LoadSizedSVG_RW(rw, w, 0);
        SDL_RWclose(rw);
    } else {
        surface = IMG_Load_RW(rw, 1);
    }
    if (!surface) {
        Log::WarningOnce("raster:" + s.key, "Cannot rasterise sprite '%s': %s", s.key.c_str(),
                         SDL_GetError());
        return out;
    }
    out.width = surface->w;
    out.height = surface->h;
    out.texture = ToTexture(surface);
    ++Dev().rasterCount;
    return out;
}

}  // namespace

PixelFrame DrawContext::FrameOf(const Transform& t) const {
    const Vec2 o = t.TransformPoint({0.0f, 0.0f});
    const Vec2 x = t.TransformPoint({1.0f, 0.0f}) - o;
    const Vec2 y = t.TransformPoint({0.0f, 1.0f}) - o;
    return {WorldToPixel(o), {x.x * ppu, -x.y * ppu}, {y.x * ppu, -y.y * ppu}};
}

SDL_Renderer* RenderDevice::renderer() {
    return Dev().renderer;
}
uint32_t RenderDevice::generation() {
    return Dev().generation;
}

void RenderDevice::Attach(SDL_Renderer* r) {
    Detach();
    Dev().renderer = r;
    ++Dev().generation;
}

void RenderDevice::Detach() {
    Device& d = Dev();
    if (!d.renderer) return;
    FlushSpriteTextures();
    if (d.softDot) SDL_DestroyTexture(d.softDot);
    d.softDot = nullptr;
    d.renderer = nullptr;
    ++d.generation;
}

SpriteTexture RenderDevice::Get(const Sprite& s, float rasterScale) {
    Device& d = Dev();
    if (!d.renderer || s.data.empty()) return {};
    int bucket = 0;
    float scale = 1.0f;
    if (s.vector) {
        if (!(rasterScale > 0.0f)) return {};
        // Keep the largest side within what every renderer can hold.
        const float maxScale = kMaxTextureSide / std::max(s.sourceSize.x, s.sourceSize.y);
        rasterScale = std::min(rasterScale, maxScale);
        bucket = static_cast<int>(std::ceil(std::log2(rasterScale) * kBucketsPerOctave - 1e-3f));
        scale = std::exp2(static_cast<float>(bucket) / kBucketsPerOctave);
    }
    const uint64_t key = (static_cast<uint64_t>(s.id) << 32) | static_cast<uint32_t>(bucket + (1 << 20));
    if (auto it = d.sprites.find(key); it != d.sprites.end()) return it->second;
    SpriteTexture t = Rasterise(s, scale);
    d.sprites.emplace(key, t);  // failures are kept too, so we do not retry every frame
    return t;
}

SDL_Texture* RenderDevice::SoftDot() {
    Device& d = Dev();
    if (!d.renderer) return nullptr;
    if (d.softDot) return d.softDot;
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormat(0, kSoftDotSize, kSoftDotSize, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    const float half = kSoftDotSize * 0.5f;
    for (int y = 0; y < kSoftDotSize; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < kSoftDotSize; ++x) {
            const float dx = (x + 0.5f - half) / half, dy = (y + 0.5f - half) / half;
            const float r = std::sqrt(dx * dx + dy * dy);
            // Solid core, soft rim.
            float a = Clamp01((1.0f - r) / 0.6f);
            a = a * a * (3.0f - 2.0f * a);
            row[x] = SDL_MapRGBA(s->format, 255, 255, 255, ToByte(a));
        }
    }
    d.softDot = ToTexture(s);
    return d.softDot;
}

void RenderDevice::FlushSpriteTextures() {
    for (auto& [key, t] : Dev().sprites)
        if (t.texture) SDL_DestroyTexture(t.texture);
    Dev().sprites.clear();
}

size_t RenderDevice::spriteTextureCount() {
    return Dev().sprites.size();
}
uint64_t RenderDevice::rasterCount() {
    return Dev().rasterCount;
}

void DrawQuad(const DrawContext& ctx, const PixelFrame& frame, float x0, float y0, float x1, float y1,
              SDL_Texture* texture, const SDL_Rect* src, Color color) {
    if (!ctx.renderer || color.a <= 0.002f) return;
    const SDL_Color c{ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
    if (!texture) {
        const Vec2 p[4] = {frame.Map({x0, y0}), frame.Map({x1, y0}), frame.Map({x1, y1}),
                           frame.Map({x0, y1})};
        SDL_Vertex v[4];
        for (int i = 0; i < 4; ++i) v[i] = {{p[i].x, p[i].y}, c, {0.0f, 0.0f}};
        static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(ctx.renderer, nullptr, v, 4, kIndices, 6);
        return;
    }
    const float lenX = std::sqrt(frame.ax.SqrLength()), lenY = std::sqrt(frame.ay.SqrLength());
    if (lenX < 1e-6f || lenY < 1e-6f) return;
    Vec2 ax = frame.ax;
    float u0 = x0 * lenX, u1 = x1 * lenX;
    SDL_RendererFlip flip = SDL_FLIP_NONE;
    // On screen (y down) an unmirrored frame turns clockwise from x to y; a mirrored one is
    // drawn as its horizontal flip.
    if (frame.ax.x * frame.ay.y - frame.ax.y * frame.ay.x > 0.0f) {
        ax = -ax;
        u0 = -x1 * lenX;
        u1 = -x0 * lenX;
        flip = SDL_FLIP_HORIZONTAL;
    }
    const float v0 = -y1 * lenY, v1 = -y0 * lenY;
    const double angle = std::atan2(ax.y, ax.x) * kRad2Deg;
    const SDL_FRect dst{frame.origin.x + u0, frame.origin.y + v0, u1 - u0, v1 - v0};
    const SDL_FPoint centre{-u0, -v0};
    SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(texture, c.a);
    if (std::fabs(angle) < 1e-3) {
        // Unturned quads cover whole pixels, each edge rounded on its own: two quads that meet
        // share their edge pixel for pixel, with no gap between them.
        const int left = static_cast<int>(std::lround(dst.x)), top = static_cast<int>(std::lround(dst.y));
        const SDL_Rect whole{left, top, static_cast<int>(std::lround(dst.x + dst.w)) - left,
                             static_cast<int>(std::lround(dst.y + dst.h)) - top};
        if (whole.w <= 0 || whole.h <= 0) return;
        if (flip == SDL_FLIP_NONE)
            SDL_RenderCopy(ctx.renderer, texture, src, &whole);
        else
            SDL_RenderCopyEx(ctx.renderer, texture, src, &whole, 0.0, nullptr, flip);
        return;
    }
    SDL_RenderCopyExF(ctx.renderer, texture, src, &dst, angle, &centre, flip);
}

}  // namespace eng
