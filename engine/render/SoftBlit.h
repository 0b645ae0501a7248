#pragma once
#include <cstdint>

#include "engine/core/Math.h"

namespace eng::soft {

// 32-bit pixels with alpha in the top byte (ARGB8888, or XRGB8888 whose top byte is unused).
struct Canvas {
    uint32_t* pixels = nullptr;
    int pitch = 0;  // in pixels
    int width = 0;
    int height = 0;
};

struct Image {
    const uint32_t* pixels = nullptr;
    int pitch = 0;  // in pixels
    int width = 0;
    int height = 0;
    // Changes whenever the pixels are written (0: unknown), so a kept frame never takes an image
    // rewritten in place, or a new one at the same address, for the one it drew.
    uint64_t stamp = 0;
};

// How a copy lands, with the colour and alpha modulation of SDL's surface blits.
struct Paint {
    bool blend = true;  // false: the source replaces what is there
    uint8_t r = 255, g = 255, b = 255, a = 255;
    bool Plain() const { return r == 255 && g == 255 && b == 255 && a == 255; }
};

// Canvas rows [from, to) that a copy may touch; the rest are left alone.
struct Rows {
    int from = 0;
    int to = 1 << 30;
};
// Canvas columns [from, to) that a copy may touch: drawn alone, they get the pixels the whole
// copy gives them.
struct Columns {
    int from = 0;
    int to = 1 << 30;
};

// The widest vectors the copies use: 0 none, 1 SSE2, 2 AVX2, at most what the machine has (the
// most, unless set). Every level gives the same pixels; tests draw at each.
int SimdLevel();
void SetSimdLevel(int level);

// Copies `src` one to one with its top left at (x, y), clipped to the canvas and `rows`. The result is the
// same, pixel for pixel, as SDL's software blit between these formats with the same modes, only
// faster (whole runs of clear or solid pixels are skipped or copied four at a time).
void Blit(const Canvas& dst, const Image& src, int x, int y, const Paint& paint, Rows rows = {},
          Columns cols = {});
// Fills x0..x1 of `rows` with one colour, replacing what is there.
void Fill(const Canvas& dst, int x0, int x1, Rows rows, uint32_t argb);
// Fills x0..x1 of `rows` with one colour over what is there, weighed by its alpha (the top byte
// of `argb`): the pixels of SDL's blended fill of a rectangle.
void FillBlend(const Canvas& dst, int x0, int x1, Rows rows, uint32_t argb);

// Blends rows x0..x1 of `rows` with a colour that goes from `from` at canvas y `fromY` to `to`
// at `toY` (straight, each channel rounded, held past the ends), over what is there as a
// blended copy of those pixels would.
void GradientRows(const Canvas& dst, int x0, int x1, Rows rows, uint32_t from, uint32_t to, float fromY,
                  float toY);

// Draws `src` stretched to w x h with its top left at (x, y): the pixels of SDL's linear
// stretch of the whole, copied with the modes of Blit, but only in `rows`, so that bands of one
// copy can be drawn apart. Images under 2 x 2 pixels are not drawn.
void BlitScaled(const Canvas& dst, const Image& src, int x, int y, int w, int h, const Paint& paint,
                Rows rows = {}, Columns cols = {});

// Where an image lands when turned or skewed: its top left corner at `origin`, its top edge
// along `ex` and its left edge along `ey`, in canvas pixels.
struct Affine {
    Vec2 origin;
    Vec2 ex;
    Vec2 ey;
};

// Draws `src` over the parallelogram, sampled between texels, with the same modes as Blit.
void BlitAffine(const Canvas& dst, const Image& src, const Affine& to, const Paint& paint, Rows rows = {},
                Columns cols = {});
// The canvas pixels a BlitAffine may touch: x0, y0, x1, y1 (exclusive), clipped to the canvas.
void AffineBounds(const Canvas& dst, const Affine& to, int box[4]);

}  // namespace eng::soft
