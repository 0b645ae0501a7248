#pragma once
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
};

// Loads and keeps every sprite for the whole run; a sprite's address never changes.
class Sprites {
public:
    // nullptr (and one log line per key) when no such image exists.
    static const Sprite* Load(const std::string& key);
    static void Clear();
};

}  // namespace eng
