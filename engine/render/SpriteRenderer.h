#pragma once
#include <cstdint>

#include "engine/core/Math.h"
#include "engine/render/Graphic.h"
#include "engine/render/WorldDrawable.h"

namespace eng {

// How a sprite goes on along x past its own ends, as far as the view reaches.
enum class SpriteTiling {
    None,
    Repeat,  // the same sprite every tileStep
    Mirror,  // every other copy mirrored, so each edge meets its own mirror image
};

// A sprite in the world. Drawn in sortingOrder, then creation order; enabled = visible.
class SpriteRenderer : public Graphic, public WorldDrawable {
  public:
    int sortingOrder = 0;
    bool flipX = false;
    SpriteTiling tiling = SpriteTiling::None;
    float tileStep = 0.0f;  // local units between copies; 0: the sprite's width
    // World-space axis-aligned bounds of the drawn sprite (the object's position, rotation and
    // scale applied); a point box at the position when there is no sprite.
    Bounds bounds() const;
    uint64_t creationIndex() const { return drawIndex(); }

    int drawOrder() const override { return sortingOrder; }
    bool drawVisible() const override;
    void DrawWorld(const DrawContext& ctx) override;
    void PrepareWorld(const DrawContext& ctx) override;
    // Rasterises `s` at the size this renderer would draw it now, so that showing it later (a
    // dish the next level brings) does not rasterise mid-game. Nothing without a renderer.
    void PrepareRaster(const Sprite& s) const;

  protected:
    void OnAttach() override;
    // objectScale < 0: the transform's own.
    void Draw(const DrawContext& ctx, const Sprite& s, float objectScale = -1.0f) const;
    void OnDetach() override;
};

}  // namespace eng
