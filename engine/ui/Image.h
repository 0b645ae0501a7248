#pragma once
#include "engine/ui/UIGraphic.h"

namespace eng {

// A sprite (or, without one, a flat colour) filling its rectangle. A horizontal fill crops it
// to fillAmount of its width, which is how bars show their value.
class Image : public UIGraphic {
  public:
    enum class FillMethod { None, Horizontal };
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1.0f;
    bool fillFromRight = false;
    // Keeps the sprite's proportions, centred in the rectangle.
    bool preserveAspect = false;

    // Sizes the RectTransform to the sprite's authored size (100 reference pixels per unit).
    void SetNativeSize();

    void DrawIn(const DrawContext& ctx, const PixelFrame& frame, Vec2 rectMin, Vec2 rectMax,
                float basePx) override;

  protected:
    void DrawUnboxed(const DrawContext& ctx, const PixelFrame& frame, float basePx) override;
    // What is drawn this frame (a button swaps and tints while pressed).
    virtual const Sprite* drawnSprite() const { return sprite; }
    virtual Color drawnColor() const { return color; }
};

}  // namespace eng
