#pragma once
#include <cstdint>
#include <string>

#include "engine/ui/UIGraphic.h"

struct SDL_Texture;

namespace eng {

class GlyphFace;

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

// A UTF-8 string drawn in the game's font, wrapped within its rectangle's width and aligned in
// it. The rendered texture is kept until the string, the pixel size, the wrap width or the
// alignment changes. An outline is baked into the texture with the text's colours, so an
// outlined text renders again when a colour changes; the alpha is applied when drawing, so
// fading a text never renders it again.
class Text : public UIGraphic {
  public:
    // Reference sizes of the layout.
    static constexpr float kCaptionSize = 48.0f;
    static constexpr float kDialogueSize = 44.0f;
    static constexpr float kScoreSize = 72.0f;
    static constexpr float kBillSize = 56.0f;

    std::string text;
    float fontSize = kCaptionSize;  // reference pixels (em size)
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool wrap = true;
    // Renders smaller (down to half size) while the text does not fit its rectangle: long
    // translations still fit their box.
    bool shrinkToFit = false;
    // Its renders join those shared between texts; off for a text whose words are new each
    // time (a running score), which would only push the others out.
    bool shareRenders = true;
    float outlineWidth = 0.0f;  // reference pixels; 0 for none
    Color outlineColor{0.0f, 0.0f, 0.0f, 1.0f};

    ~Text() override;

    // How many times the text has taken a new render (its own, or one shared with another text).
    int rebuildCount() const { return _rebuilds; }
    // The rendered text's size in reference pixels (after the last draw).
    Vec2 renderedSize() const;
    // The text as it was laid out in lines, one '\n' a break (after the last draw).
    const std::string& lines() const { return _cache.lines; }

    void DrawIn(const DrawContext& ctx, const PixelFrame& frame, Vec2 rectMin, Vec2 rectMax,
                float basePx) override;

  protected:
    void DrawUnboxed(const DrawContext& ctx, const PixelFrame& frame, float basePx) override;
    void OnDetach() override;

  private:
    // Renders the texture for `pxPerUnit` output pixels per reference pixel, unless the one
    // kept is still right. False when there is nothing to draw.
    bool Prepare(float pxPerUnit, Vec2 box);
    // Prepare's steps: the lines at the largest size (from the asked one down) that fits, into
    // the cache, with their size; then the cache's texture from the glyphs' coverage.
    // Ahead of showing: the glyphs of the text at its size, as far as the budget goes; false
    // when it ran out first.
    bool LearnAhead(float pxPerUnit, PrepareBudget& budget);
    // With a budget, a face not made yet is made only while it lasts: null, and `stopped`, when
    // it ran out first.
    GlyphFace* LayOutToFit(int px, int wrapPx, int fitPx, Vec2 box, float pxPerUnit, int& w, int& h,
                           const PrepareBudget* budget = nullptr, bool* stopped = nullptr);
    // Ahead of showing: the faces of the sizes the text shrinks through to fit, as far as the
    // budget goes; false when it ran out first.
    bool ShrinkAhead(float pxPerUnit, Vec2 box, PrepareBudget& budget);
    bool WriteTexture(const uint8_t* coverage, bool outlined, float outlinePx, SDL_Texture* own, int ownW,
                      int ownH);
    void Release();
    // boxed: laid out in [lo, hi]; otherwise one block (no wrapping) centred on the origin.
    void Draw(const DrawContext& ctx, const PixelFrame& frame, Vec2 lo, Vec2 hi, float basePx, bool boxed);

    struct Cache {
        std::string text;
        std::string lines;
        int pixelSize = 0;
        int wrapPx = 0;
        int fitPx = 0;  // the box height when shrinking to fit
        int align = 0;
        uint32_t colours = 0;  // text rgb and outline rgba, when the outline is baked
        uint32_t outline = 0;
        float outlinePx = 0.0f;
        int pad = 0;         // pixels of outline around the glyphs
        bool baked = false;  // colours in the texture
        uint32_t renderer = 0;
        uint32_t font = 0;
        SDL_Texture* texture = nullptr;
        int textureWidth = 0;  // the texture may be bigger than the text: pooled, or grown into
        int textureHeight = 0;
        int width = 0;  // the text's pixels, without the outline's pad
        int height = 0;
        float pxPerUnit = 1.0f;
        bool shared = false;  // the texture belongs to the shared renders, not to this text
    };
    static void ReleaseCache(Cache& c);
    // Small renders are shared between texts and kept a while after the last one lets go: the
    // pooled price labels show the same few prices, and a pop animation swings between a few
    // sizes, so each is drawn once. False when none matches.
    struct SharedRender;
    static SharedRender* SharedRenders();
    static bool TakeShared(Cache& c);
    // The texture of a shared render no text uses, taken from it; null when none fits.
    static SDL_Texture* TakeUnshared(int w, int h, bool loose, int& tw, int& th);
    static SDL_Texture* AcquireTexture(int w, int h, int& tw, int& th);
    static void Share(Cache& c);
    Cache _cache;
    int _rebuilds = 0;
};

}  // namespace eng
