#pragma once
#include <cstdint>

#include "engine/core/Math.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;

namespace eng {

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

// What a drawable needs to draw itself this frame.
struct DrawContext {
    SDL_Renderer* renderer = nullptr;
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
};

// A sprite's texture at one raster scale.
struct SpriteTexture {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
};

// The renderer of the open back end and what belongs to it: rasterised sprites (per sprite and
// scale bucket) and the soft particle dot. Textures die with their renderer; `generation`
// changes whenever the renderer does, so holders of other textures know theirs are gone.
class RenderDevice {
  public:
    static SDL_Renderer* renderer();
    static uint32_t generation();
    static void Attach(SDL_Renderer* r);
    static void Detach();

    // The sprite rasterised at (at least) rasterScale output pixels per source unit. Scales are
    // bucketed in steps of 1/32 octave, rounded up, so a sprite is never drawn enlarged.
    static SpriteTexture Get(const Sprite& sprite, float rasterScale);
    // Raster scale for a sprite drawn at `baseScale` pixels per source unit, enlarged by
    // `objectScale`: shrinking reuses the full-size texture, growing rasterises bigger.
    static float RasterScale(float baseScale, float objectScale) {
        return baseScale * (objectScale > 1.0f ? objectScale : 1.0f);
    }
    // A white round dot with a soft edge, for particles without a sprite.
    static SDL_Texture* SoftDot();
    static void FlushSpriteTextures();
    static size_t spriteTextureCount();
    static uint64_t rasterCount();  // sprites rasterised since start (re-rasterising shows here)
};

// Draws a texture (or a flat colour when texture is null) over the local rectangle
// [x0, x1] x [y0, y1] (y up) of `frame`, tinted by `color`. src crops the texture.
void DrawQuad(const DrawContext& ctx, const PixelFrame& frame, float x0, float y0, float x1, float y1,
              SDL_Texture* texture, const SDL_Rect* src, Color color);

}  // namespace eng
