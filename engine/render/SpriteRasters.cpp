#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderDeviceState.h"
#include "engine/render/Sprite.h"

namespace eng {

using namespace render_detail;  // the device's own state

namespace {

// Into the renderer's format once, so no copy converts pixels; mirrored when asked; and
// whether every pixel is fully covered.
SDL_Surface* Prepare(SDL_Surface* surface, bool mirrored, bool& opaque) {
    opaque = false;
    if (!surface) return nullptr;
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(surface);
        surface = converted;
        if (!surface) return nullptr;
    }
    bool allOpaque = true;
    for (int y = 0; y < surface->h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
        if (mirrored) std::reverse(row, row + surface->w);
        for (int x = 0; x < surface->w && allOpaque; ++x) allOpaque = (row[x] >> 24) == 0xff;
    }
    opaque = allOpaque;
    return surface;
}

// The SVG with its root set to w x h pixels and its view box stretched to fill them: the
// rasteriser keeps the aspect, which would leave the last column or row half covered.
std::string SizedSvg(const Sprite& s, int w, int h) {
    const std::string& text = s.data;
    const size_t start = text.find("<svg");
    size_t end = start == std::string::npos ? std::string::npos : text.find('>', start);
    if (end == std::string::npos) return text;
    if (end > start && text[end - 1] == '/') --end;
    const std::string_view tag(text.data() + start, end - start);
    char extra[160];
    std::snprintf(extra, sizeof extra, " width=\"%d\" height=\"%d\" preserveAspectRatio=\"none\"", w, h);
    std::string box;
    if (tag.find("viewBox") == std::string_view::npos) {
        char b[96];
        std::snprintf(b, sizeof b, " viewBox=\"0 0 %g %g\"", s.sourceSize.x, s.sourceSize.y);
        box = b;
    }
    // Later attributes win in the parser, so the new size is put last.
    std::string out;
    out.reserve(text.size() + 200);
    out.append(text, 0, end).append(extra).append(box).append(text, end, std::string::npos);
    return out;
}

// Both sides on whole pixels: the image fills its texture to the edges, so copies that meet
// leave no half-covered column between them.
SpriteTexture Rasterise(const Sprite& s, int w, int h, bool mirrored) {
    SpriteTexture out;
    SDL_RWops* rw = SDL_RWFromConstMem(s.data.data(), static_cast<int>(s.data.size()));
    if (!rw) return out;
    SDL_Surface* surface = nullptr;
    if (s.vector) {
        SDL_RWclose(rw);
        const std::string sized = SizedSvg(s, w, h);
        rw = SDL_RWFromConstMem(sized.data(), static_cast<int>(sized.size()));
        if (!rw) return out;
        surface = IMG_LoadSizedSVG_RW(rw, 0, 0);
        SDL_RWclose(rw);
    } else {
        surface = IMG_Load_RW(rw, 1);
    }
    if (!surface) {
        Log::WarningOnce("raster:" + s.key, "Cannot rasterise sprite '%s': %s", s.key.c_str(),
                         SDL_GetError());
        return out;
    }
    surface = Prepare(surface, mirrored, out.opaque);
    if (!surface) return out;
    out.width = surface->w;
    out.height = surface->h;
    out.texture = RenderDevice::MakeTexture(surface);
    ++Dev().rasterCount;
    return out;
}

// The other mirror image of a raster we can read: the same pixels as rasterising it mirrored,
// without rasterising again. Empty when its pixels cannot be read (a GPU texture).
SpriteTexture MirrorOf(const SpriteTexture& t) {
    SpriteTexture out;
    void* pixels = nullptr;
    int pitch = 0;
    if (!t.texture || !Dev().software || SDL_LockTexture(t.texture, nullptr, &pixels, &pitch) != 0)
        return out;
    SDL_UnlockTexture(t.texture);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, t.width, t.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return out;
    for (int y = 0; y < t.height; ++y) {
        const auto* from = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(pixels) + y * pitch);
        auto* to = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        std::reverse_copy(from, from + t.width, to);
    }
    out = t;
    out.texture = RenderDevice::MakeTexture(s);
    if (!out.texture) out = {};
    return out;
}

// A raster for `key`, made from its mirror image when that is at hand.
SpriteTexture MakeRaster(uint64_t key, const Sprite& s, int w, int h, bool mirrored) {
    constexpr uint64_t kMirrorBit = 1u << 31;
    const auto other = Dev().sprites.find(key ^ kMirrorBit);
    if (other != Dev().sprites.end() && other->second.texture.texture) {
        SpriteTexture t = MirrorOf(other->second.texture);
        if (t.texture) return t;
    }
    return Rasterise(s, w, h, mirrored);
}

// One cache entry a raster size: a sprite asked for by scale and by size shares the raster
// when both come to the same pixels (a bitmap keeps its own size, 0 x 0 here).
uint64_t RasterKey(const Sprite& s, bool mirrored, uint32_t w, uint32_t h) {
    return (static_cast<uint64_t>(s.id) << 32) | (mirrored ? 1u << 31 : 0u) | (w << 13) | h;
}

SpriteTexture Cached(const Sprite& s, bool mirrored, uint32_t w, uint32_t h) {
    Device& d = Dev();
    const uint64_t key = RasterKey(s, mirrored, w, h);
    if (auto it = d.sprites.find(key); it != d.sprites.end()) {
        it->second.epoch = d.useEpoch;
        return it->second.texture;
    }
    SpriteTexture t = MakeRaster(key, s, static_cast<int>(w), static_cast<int>(h), mirrored);
    d.sprites.emplace(key,
                      CachedSprite{t, d.useEpoch});  // failures are kept too, so we do not retry every frame
    return t;
}

}  // namespace

SpriteTexture RenderDevice::Get(const Sprite& s, float rasterScale, bool mirrored, bool bucketed) {
    Device& d = Dev();
    if (!d.renderer || s.data.empty()) return {};
    if (!s.vector) return Cached(s, mirrored, 0, 0);
    if (!(rasterScale > 0.0f)) return {};
    // Keep the largest side within what every renderer can hold.
    const float maxScale = kMaxTextureSide / std::max(s.sourceSize.x, s.sourceSize.y);
    float scale = std::min(rasterScale, maxScale);
    if (bucketed) {
        const int bucket = static_cast<int>(std::ceil(std::log2(scale) * kBucketsPerOctave - 1e-3f));
        scale = std::min(maxScale, std::exp2(static_cast<float>(bucket) / kBucketsPerOctave));
    }
    scale *= s.rasterFraction;
    const int w = std::clamp(static_cast<int>(std::ceil(s.sourceSize.x * scale - 1e-3f)), 1, kMaxTextureSide);
    const int h = std::clamp(static_cast<int>(std::ceil(s.sourceSize.y * scale - 1e-3f)), 1, kMaxTextureSide);
    return Cached(s, mirrored, static_cast<uint32_t>(w), static_cast<uint32_t>(h));
}

SpriteTexture RenderDevice::GetSized(const Sprite& s, int width, int height, bool mirrored) {
    Device& d = Dev();
    if (!d.renderer || s.data.empty()) return {};
    if (!s.vector) return Cached(s, mirrored, 0, 0);
    if (s.rasterFraction < 1.0f) {
        width = static_cast<int>(std::ceil(static_cast<float>(width) * s.rasterFraction - 1e-3f));
        height = static_cast<int>(std::ceil(static_cast<float>(height) * s.rasterFraction - 1e-3f));
    }
    return Cached(s, mirrored, static_cast<uint32_t>(std::clamp(width, 1, kMaxTextureSide)),
                  static_cast<uint32_t>(std::clamp(height, 1, kMaxTextureSide)));
}

void RenderDevice::FlushSpriteTextures() {
    FlushSoft();
    for (auto& [key, c] : Dev().sprites) Destroy(c.texture.texture);
    Dev().sprites.clear();
}

void RenderDevice::BeginUseEpoch() {
    ++Dev().useEpoch;
}

size_t RenderDevice::spriteTextureBytes() {
    size_t bytes = 0;
    for (const auto& [key, c] : Dev().sprites)
        if (c.texture.texture)
            bytes += static_cast<size_t>(c.texture.width) * static_cast<size_t>(c.texture.height) * 4;
    return bytes;
}

size_t RenderDevice::DropSpritesUnusedThisEpoch() {
    Device& d = Dev();
    FlushSoft();
    size_t bytes = 0;
    for (auto it = d.sprites.begin(); it != d.sprites.end();) {
        if (it->second.epoch == d.useEpoch) {
            ++it;
            continue;
        }
        const SpriteTexture& t = it->second.texture;
        if (t.texture) {
            bytes += static_cast<size_t>(t.width) * static_cast<size_t>(t.height) * 4;
            Destroy(t.texture);
        }
        it = d.sprites.erase(it);
    }
    return bytes;
}

}  // namespace eng
