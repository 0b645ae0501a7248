#pragma once
// The render device's state, shared by its files (the device, its sprite rasters, the quads
// drawn with it). Only for engine/render.
#include <SDL.h>

#include <cmath>
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "engine/render/RenderDevice.h"
#include "engine/render/SoftFrame.h"

namespace eng::render_detail {

constexpr int kMaxTextureSide = 4096;
constexpr int kSoftDotSize = 64;
constexpr size_t kDoomedCapacity = 256;
constexpr size_t kDamageRects = 256;

struct RasterJob;

struct CachedSprite {
    SpriteTexture texture;
    uint32_t epoch = 0;              // the use epoch it was last asked for in
    RasterJob* job = nullptr;        // still being rasterised off the main thread
    const Sprite* sprite = nullptr;  // for listing the rasters held
};

struct Device {
    SDL_Renderer* renderer = nullptr;
    uint32_t generation = 1;
    uint32_t useEpoch = 1;
    std::unordered_map<uint64_t, CachedSprite> sprites;
    SDL_Texture* softDot = nullptr;
    uint64_t rasterCount = 0;
    uint64_t quadCount = 0;
    // Rasters asked for now go to the helper threads; the entry waits for its job.
    bool deferRasters = false;
    std::vector<RasterJob*> jobs;  // in the order asked
    // Drawing straight into the software renderer's output.
    bool software = false;
    soft::Frame frame;
    bool softCanvas = false;  // the last frame drew on a canvas of ours
    // Textures let go of while copies that may read them are pending: destroyed after those.
    std::vector<SDL_Texture*> doomed;
    // The last stamp given to a texture's pixels (see soft::Image::stamp).
    uint64_t stamp = 0;
    std::vector<SDL_Rect> damageRects;  // the last soft frame's redrawn boxes, for presenting
    Device() {
        doomed.reserve(kDoomedCapacity);
        damageRects.reserve(kDamageRects);
    }
};
Device& Dev();

inline void Destroy(SDL_Texture* t) {
    if (t) SDL_DestroyTexture(t);
}

inline Uint8 ToByte(float v) {
    return static_cast<Uint8>(std::lround(Clamp01(v) * 255.0f));
}

inline SDL_Color ToColor(Color color) {
    return {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
}

// Edges rounded each on its own: two quads that meet share their edge, with no gap.
inline SDL_Rect WholePixels(const SDL_FRect& r) {
    const int left = static_cast<int>(std::lround(r.x)), top = static_cast<int>(std::lround(r.y));
    return {left, top, static_cast<int>(std::lround(r.x + r.w)) - left,
            static_cast<int>(std::lround(r.y + r.h)) - top};
}

}  // namespace eng::render_detail
