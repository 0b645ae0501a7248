#pragma once
#include "engine/core/Math.h"
#include "engine/render/Graphic.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/WorldDrawable.h"

namespace eng {

// Base of images, texts and buttons. Under a canvas they are drawn by the UI pass in the tree's
// order; anywhere else they are drawn in the world among the sprites, by sortingOrder, at 100
// reference pixels per world unit (so a 48 px caption is 0.48 world units tall).
class UIGraphic : public Graphic, public WorldDrawable {
  public:
    static constexpr float kWorldUnitsPerPixel = 0.01f;

    // Takes the touches that begin on it, so the game below does not see them.
    bool raycastTarget = false;
    // Drawing order among the world's sprites when placed in the world.
    int sortingOrder = 0;

    bool placedInWorld() const;

    // Draws into the local rectangle [rectMin, rectMax] of `frame`; basePx is the output pixels
    // per local unit at scale 1 (what sizes textures).
    virtual void DrawIn(const DrawContext& ctx, const PixelFrame& frame, Vec2 rectMin, Vec2 rectMax,
                        float basePx) = 0;

    int drawOrder() const override { return sortingOrder; }
    bool drawVisible() const override;
    void DrawWorld(const DrawContext& ctx) override;
    void PrepareWorld(const DrawContext& ctx) override;

  protected:
    // Placed in the world without a RectTransform: drawn at its natural size around its origin.
    virtual void DrawUnboxed(const DrawContext& ctx, const PixelFrame& frame, float basePx) = 0;
    void OnAttach() override { RegisterDrawable(); }
    void OnDetach() override { UnregisterDrawable(); }
};

// A canvas node on the output: canvas units to pixels (y down).
PixelFrame CanvasToPixels(const struct UINode& node, float canvasScale, int outputHeight);

}  // namespace eng
