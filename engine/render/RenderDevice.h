#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "engine/core/Math.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;
struct SDL_Surface;

namespace eng {

namespace soft {
struct Affine;
class Frame;
}  // namespace soft
struct Sprite;
class Transform;

// Where a local rectangle lands on the output: the pixel position of the local origin and the
// pixel vectors of one local unit along x and y. Pixels here are SDL's (origin top left, y down).
struct PixelFrame {
    Vec2 origin;
    Vec2 ax{1.0f, 0.0f};
    Vec2 ay{0.0f, -1.0f};
    Vec2 Map(Vec2 local) const { return origin + ax * local.x + ay * local.y; }
};

struct PrepareBudget;

// What a drawable needs to draw itself this frame.
struct DrawContext {
    SDL_Renderer* renderer = nullptr;
    // Rasterise what would be drawn, draw nothing: showing it later costs no rasterising.
    bool prepareOnly = false;
    // Preparing the sizes an animation grows a thing through (its coarse growth steps).
    bool growthSteps = false;
    // The frame's share of rasterising ahead, when preparing: a thing that cannot finish in it
    // gives it back and goes on in the next frame.
    PrepareBudget* budget = nullptr;
    int width = 0;  // output pixels
    int height = 0;
    float ppu = 1.0f;  // camera pixels per world unit
    Vec2 cameraPosition;

    Vec2 WorldToPixel(Vec2 world) const {
        return {(world.x - cameraPosition.x) * ppu + width * 0.5f,
                height * 0.5f - (world.y - cameraPosition.y) * ppu};
    }
    // The transform's local frame in pixels (its position, rotation, scale and parents).
    PixelFrame FrameOf(const Transform& t) const;
    // The main camera's view on the open renderer.
    static DrawContext OfMainCamera();
};

// A frame's share of rasterising a scene ahead: the things met are counted in a fixed order, those
// done in earlier frames are passed over, and once the frame's time is spent the rest wait for the
// next frame.
struct PrepareBudget {
    using Clock = std::chrono::steady_clock;
    size_t done = 0;  // things prepared in earlier frames and this one
    size_t met = 0;   // things met this frame
    bool spent = false;
    Clock::time_point deadline;

    void StartFrame(std::chrono::microseconds share) {
        met = 0;
        spent = false;
        deadline = Clock::now() + share;
    }
    // Whether to prepare the next thing now.
    bool Take() {
        if (met++ < done) return false;
        if (spent || Clock::now() > deadline) {
            spent = true;
            return false;
        }
        ++done;
        return true;
    }
    // The thing just taken could not finish in the frame's time: it is met again next frame.
    void Retry() {
        --done;
        spent = true;
    }
    bool Expired() const { return Clock::now() > deadline; }
};

// A sprite's texture at one raster scale, in the renderer's own pixel format.
struct SpriteTexture {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    bool opaque = false;  // every pixel fully covered: drawn without blending at full alpha
};

// The renderer of the open back end and what belongs to it: rasterised sprites (per sprite,
// pixel size and mirroring) and the soft particle dot. Textures die with their renderer;
// `generation` changes whenever the renderer does, so holders of other textures know theirs
// are gone.
class RenderDevice {
  public:
    static SDL_Renderer* renderer();
    static uint32_t generation();
    static void Attach(SDL_Renderer* r);
    static void Detach();

    // Steps a bucketed raster scale is rounded up to, per octave: fine for a size that holds,
    // coarse for the sizes a growing sprite passes through, made ahead and drawn scaled down
    // (at most a fifth smaller), so a growth holds a raster or two, not one per 1/32 octave.
    static constexpr int kFineBuckets = 32;
    static constexpr int kGrowthBuckets = 4;
    // The sprite rasterised at rasterScale output pixels per source unit (whole pixels, rounded
    // up), mirrored left to right when asked, its scale rounded up to 1/buckets octave (0: not
    // rounded).
    static SpriteTexture Get(const Sprite& sprite, float rasterScale, bool mirrored = false,
                             int buckets = kFineBuckets);
    // A sprite drawn enlarged: the fine raster when one is held or none is, else the coarse
    // growth step made ahead for it.
    static SpriteTexture GetGrowing(const Sprite& sprite, float rasterScale, bool mirrored = false);
    // The sprite rasterised to fill exactly width x height pixels (a bitmap keeps its own size).
    static SpriteTexture GetSized(const Sprite& sprite, int width, int height, bool mirrored = false);
    // Raster scale for a sprite drawn at `baseScale` pixels per source unit, enlarged by
    // `objectScale`: shrinking reuses the full-size texture, growing rasterises bigger.
    static float RasterScale(float baseScale, float objectScale) {
        return baseScale * (objectScale > 1.0f ? objectScale : 1.0f);
    }
    // The software renderer's output for this frame, which copies may write straight into
    // (null, or another back end: every copy goes through SDL).
    static void SetCanvas(SDL_Surface* output);
    static bool software();  // the open renderer draws on the CPU
    // The canvas's background colour, as the first copy of the frame. False without a canvas.
    static bool SoftClear(Color color);
    // Runs the copies still pending; every draw through SDL calls it first, so order holds (and
    // the frame is drawn whole).
    static void FlushSoft();
    // Before writing a texture's pixels: a pending copy that reads them runs first, and the
    // pixels get a new stamp, so a kept frame does not take them for those it drew.
    static void BeforeTextureWrite(SDL_Texture* texture);
    // The software frame, kept between frames (its figures, whether it redraws only what changed).
    static soft::Frame& softFrame();
    // The boxes of the canvas the last software frame redrew (rects points at them), or -1 when
    // it may have changed anywhere.
    static int SoftDamage(const SDL_Rect*& rects);
    // Destroys a texture of ours once no pending copy reads it.
    static void DestroyTexture(SDL_Texture* texture);
    // Copies the texture's `src` (all of it when null) onto `dst` of the canvas, tinted, blended
    // or not, with the same pixels SDL's software renderer would give. False when it cannot,
    // and the caller draws through SDL.
    static bool SoftCopy(SDL_Texture* texture, const SDL_Rect* src, const SDL_Rect& dst, Color color,
                         bool blend);
    // A rectangle of the canvas in one colour, blended by its alpha, with the pixels SDL's
    // software fill gives. False when there is no canvas, and the caller fills through SDL.
    static bool SoftFill(const SDL_Rect& rect, Color color);
    // A rectangle of the canvas blended with a colour going from `from` at output y fromY to
    // `to` at toY. False when there is no canvas, and the caller draws through SDL.
    static bool SoftGradient(const SDL_Rect& rect, Color from, Color to, float fromY, float toY);
    // The texture (src of it, or all) over a turned or mirrored parallelogram of the canvas,
    // tinted and blended. False when it cannot, and the caller draws through SDL.
    static bool SoftQuad(SDL_Texture* texture, const SDL_Rect* src, const soft::Affine& to, Color color);
    // A white round dot with a soft edge, for particles without a sprite.
    static SDL_Texture* SoftDot();
    static void FlushSpriteTextures();
    // While on, a vector sprite's raster not held yet is made by helper threads: Get gives an
    // empty texture for it until its texture is made, and a draw that needs it waits for it.
    // Gives the setting it replaces.
    static bool SetDeferRasters(bool on);
    // Makes the textures of rasters the helpers have finished, until `deadline` (one at least
    // when any is finished); true when none is left to wait for.
    static bool CollectRasters(std::chrono::steady_clock::time_point deadline);
    static size_t pendingRasters();
    // Use epochs: a sprite raster belongs to the epoch it was last asked for in. A scene starts
    // one; once the scene has drawn a while, the rasters it has not asked for (the last scene's)
    // are dropped, so they cost no memory until asked for again.
    static void BeginUseEpoch();
    // The bytes of pixels freed.
    static size_t DropSpritesUnusedThisEpoch();
    static size_t spriteTextureCount();
    static size_t spriteTextureBytes();  // pixels of the sprite rasters held
    static void ListSpriteRasters();     // logs the rasters the scene asked for: sprite, size, bytes
    static uint64_t rasterCount();       // sprites rasterised since start (re-rasterising shows here)
    static uint64_t quadCount();         // textured quads (sprites, texts) handed to the renderer since start
    // An ARGB8888 surface made into a texture of the renderer (the surface is freed); blended,
    // smoothly scaled. Null on failure.
    static SDL_Texture* MakeTexture(SDL_Surface* surface);
};

class GameObject;
// How many times its present size an object may be drawn by the animations that scale it or
// its parents (1 when none does), so rasterising ahead can make the sizes they pass through.
// Answered by the animation system once installed.
using GrowthProbe = float (*)(const GameObject& object);
void SetGrowthProbe(GrowthProbe probe);
float AnimatedGrowth(const GameObject& object);
// The object scales a sprite passes through growing from `objectScale` by `growth`: each bucket
// of growing rasters once, the first one past it last. Calls each(scale).
template <typename Each>
void ForGrowthSteps(float objectScale, float growth, Each&& each) {
    if (!(growth > 1.0f + 1e-4f)) return;
    const float from = objectScale > 1.0f ? objectScale : 1.0f;
    const float to = (objectScale > 1e-3f ? objectScale : 1.0f) * growth;
    constexpr float kStep = 1.1892071f;  // 2^(1/kGrowthBuckets), as growing rasters are bucketed
    static_assert(RenderDevice::kGrowthBuckets == 4);
    constexpr int kMaxSteps = 12;  // three octaves at most
    // From the step just above `from`, which the sizes between them are drawn from.
    float s = from * 1.001f;
    for (int i = 0; i <= kMaxSteps && s < to * kStep; ++i, s *= kStep) each(s < to ? s : to);
}

// Draws a texture (or a flat colour when texture is null) over the local rectangle
// [x0, x1] x [y0, y1] (y up) of `frame`, tinted by `color`. src crops the texture.
void DrawQuad(const DrawContext& ctx, const PixelFrame& frame, float x0, float y0, float x1, float y1,
              SDL_Texture* texture, const SDL_Rect* src, Color color);
// The same for a whole sprite texture: where it lands at its own size it is copied pixel for
// pixel, and an opaque one at full alpha without blending.
void DrawQuad(const DrawContext& ctx, const PixelFrame& frame, float x0, float y0, float x1, float y1,
              const SpriteTexture& texture, Color color);
// Draws sprite `s` over the local rectangle, rasterised for `baseScale` pixels per source unit
// enlarged by `objectScale`; a mirrored frame draws the pre-mirrored raster.
void DrawSprite(const DrawContext& ctx, const PixelFrame& frame, float x0, float y0, float x1, float y1,
                const Sprite& s, float baseScale, float objectScale, Color color);

}  // namespace eng
