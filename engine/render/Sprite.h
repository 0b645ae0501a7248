#pragma once
#include <cstdint>
#include <string>

#include "engine/core/Math.h"

namespace eng {

// A vector image loaded from "Sprites/…" (an SVG authored at 100 units per world unit). The
// renderer rasterises it at the pixels per unit the window needs and caches the texture.
struct Sprite {
    std::string key;
    Vec2 size;                 // world units
    Vec2 pivot{0.5f, 0.5f};    // fraction of the size, from the bottom left
    std::string name() const;  // last part of the key

    // What the renderer needs to rasterise it again at another scale.
    uint32_t id = 0;      // unique for the run, never reused
    bool vector = false;  // SVG (re-rasterised per scale) or a bitmap (one texture)
    Vec2 sourceSize;      // SVG units or bitmap pixels
    std::string data;     // the file's bytes
    // A soft picture (a glow, a mist, a vignette) is rasterised at this fraction of the pixels it
    // covers on each side and drawn scaled up, smoothly: it looks the same in a quarter of the
    // memory at one half. From the SVG root's "data-raster" (1 unless told).
    float rasterFraction = 1.0f;
};

// Loads and keeps every sprite for the whole run; a sprite's address never changes.
class Sprites {
  public:
    // SVG and bitmaps are authored at this many units (or pixels) per world unit.
    static constexpr float kUnitsPerWorldUnit = 100.0f;
    // Sprites declaring more than this on a side are refused: a rasterised copy would not fit in memory.
    static constexpr float kMaxSourceSide = 8192.0f;

    // nullptr (and one log line per key) when no such image exists. A key may carry an image
    // extension (".png", ".svg"); the file may be either, and both forms are one cached sprite.
    static const Sprite* Load(const std::string& name);
    // A sprite made from SVG text in memory (generated shapes, tests); replaces nothing that
    // is already loaded under the key.
    static const Sprite* FromSvg(const std::string& key, std::string svgText);
    static void Clear();
};

}  // namespace eng
