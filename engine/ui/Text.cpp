#include "engine/ui/Text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/ui/Fonts.h"
#include "engine/ui/LineBreak.h"

namespace eng {

namespace {

constexpr int kScaleStepsPerOctave = 8;
constexpr float kShrinkStep = 0.9f;
constexpr float kMinShrink = 0.5f;

int HorizontalAlign(TextAnchor a) {
    switch (a) {
        case TextAnchor::UpperLeft:
        case TextAnchor::MiddleLeft:
        case TextAnchor::LowerLeft:
            return 0;
        case TextAnchor::UpperCenter:
        case TextAnchor::MiddleCenter:
        case TextAnchor::LowerCenter:
            return 1;
        default:
            return 2;
    }
}
int VerticalAlign(TextAnchor a) {  // 0 top, 1 middle, 2 bottom
    return static_cast<int>(a) / 3;
}

// Enlarged texts render bigger in a few steps; shrinking ones reuse the full-size texture.
float RenderScale(float basePx, float objectScale) {
    if (objectScale <= 1.0f) return basePx;
    const float step = std::ceil(std::log2(objectScale) * kScaleStepsPerOctave - 1e-3f);
    return basePx * std::exp2(step / kScaleStepsPerOctave);
}

// Lines broken where a reader expects them (see BreakLines), then drawn as they are.
SDL_Surface* RenderLines(TTF_Font* font, const std::string& s, int align, int wrapPx, std::string& lines,
                         bool* wordSplit) {
    TTF_SetFontWrappedAlign(font, align == 0
                                      ? TTF_WRAPPED_ALIGN_LEFT
                                      : (align == 1 ? TTF_WRAPPED_ALIGN_CENTER : TTF_WRAPPED_ALIGN_RIGHT));
    if (wordSplit) *wordSplit = false;
    if (wrapPx <= 0) {
        lines = s;
        return TTF_RenderUTF8_Blended_Wrapped(font, s.c_str(), SDL_Color{255, 255, 255, 255}, 0);
    }
    std::string piece;
    auto width = [&](std::string_view part) {
        piece.assign(part);
        int w = 0, h = 0;
        return TTF_SizeUTF8(font, piece.c_str(), &w, &h) == 0 ? static_cast<float>(w) : 0.0f;
    };
    lines = BreakLines(s, static_cast<float>(wrapPx), width, wordSplit);
    return TTF_RenderUTF8_Blended_Wrapped(font, lines.c_str(), SDL_Color{255, 255, 255, 255}, 0);
}

uint32_t Pack(Color c, bool alpha) {
    auto b = [](float v) { return static_cast<uint32_t>(std::lround(Clamp01(v) * 255.0f)); };
    return (b(c.r) << 24) | (b(c.g) << 16) | (b(c.b) << 8) | (alpha ? b(c.a) : 0u);
}

// The glyphs (white, ARGB) in the text colour over their outline: the same picture as the 8 or
// 16 shifted copies of the outline colour blended under the text on screen, made once.
SDL_Surface* Outlined(SDL_Surface* glyphs, float radiusPx, Color text, Color outline, int& pad) {
    SDL_Surface* src = glyphs->format->format == SDL_PIXELFORMAT_ARGB8888
                           ? glyphs
                           : SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!src) return nullptr;
    pad = static_cast<int>(std::ceil(radiusPx));
    const int w = src->w, h = src->h, W = w + 2 * pad, H = h + 2 * pad;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) {
        if (src != glyphs) SDL_FreeSurface(src);
        return nullptr;
    }
    auto alphaAt = [&](int x, int y) {
        const auto* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + y * src->pitch);
        return static_cast<float>(row[x] >> 24) / 255.0f;
    };
    // What shows through all outline copies: the product of (1 - their alpha).
    std::vector<float> through(static_cast<size_t>(W) * H, 1.0f);
    const int steps = radiusPx <= 2.5f ? 8 : 16;
    for (int i = 0; i < steps; ++i) {
        const float a = i * (2.0f * kPi / steps);
        const int dx = static_cast<int>(std::lround(std::cos(a) * radiusPx));
        const int dy = static_cast<int>(std::lround(-std::sin(a) * radiusPx));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float g = alphaAt(x, y) * outline.a;
                if (g > 0.0f) through[static_cast<size_t>(y + pad + dy) * W + (x + pad + dx)] *= 1.0f - g;
            }
    }
    for (int y = 0; y < H; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + y * out->pitch);
        for (int x = 0; x < W; ++x) {
            const int gx = x - pad, gy = y - pad;
            const float t = gx >= 0 && gy >= 0 && gx < w && gy < h ? alphaAt(gx, gy) : 0.0f;
            const float o = (1.0f - through[static_cast<size_t>(y) * W + x]) * (1.0f - t);
            const float A = t + o;
            if (A <= 0.0f) {
                row[x] = 0;
                continue;
            }
            auto mix = [&](float tc, float oc) {
                return static_cast<Uint32>(std::lround(Clamp01((tc * t + oc * o) / A) * 255.0f));
            };
            row[x] = (static_cast<Uint32>(std::lround(Clamp01(A) * 255.0f)) << 24) |
                     (mix(text.r, outline.r) << 16) | (mix(text.g, outline.g) << 8) | mix(text.b, outline.b);
        }
    }
    if (src != glyphs) SDL_FreeSurface(src);
    return out;
}

}  // namespace

Text::~Text() {
    Release();
}

void Text::OnDetach() {
    Release();
    UIGraphic::OnDetach();
}

namespace {
constexpr int kSharedRenders = 32;
// What the shared renders may hold in all (3 MiB), and one of them at most.
constexpr int kSharedPixelBudget = 768 * 1024;
constexpr int kMaxSharedPixels = kSharedPixelBudget / 4;
}  // namespace

struct Text::SharedRender {
    Cache cache;
    int users = 0;
    uint64_t used = 0;
};

Text::SharedRender* Text::SharedRenders() {
    static SharedRender renders[kSharedRenders];
    return renders;
}

bool Text::TakeShared(Cache& c) {
    static uint64_t clock = 0;
    for (int i = 0; i < kSharedRenders; ++i) {
        SharedRender& r = SharedRenders()[i];
        const Cache& k = r.cache;
        if (!k.texture || k.renderer != c.renderer || k.font != c.font || k.pixelSize != c.pixelSize ||
            k.wrapPx != c.wrapPx || k.fitPx != c.fitPx || k.align != c.align || k.colours != c.colours ||
            k.outline != c.outline || k.outlinePx != c.outlinePx || k.text != c.text)
            continue;
        c = k;
        ++r.users;
        r.used = ++clock;
        return true;
    }
    return false;
}

void Text::Share(Cache& c) {
    const auto pixels = [](const Cache& k) { return (k.width + 2 * k.pad) * (k.height + 2 * k.pad); };
    if (!c.texture || pixels(c) > kMaxSharedPixels) return;
    SharedRender* renders = SharedRenders();
    int held = 0;
    for (int i = 0; i < kSharedRenders; ++i) {
        Cache& k = renders[i].cache;
        if (k.texture && k.renderer != RenderDevice::generation())
            k.texture = nullptr;  // died with its renderer
        if (k.texture) held += pixels(k);
    }
    // Room is made from the renders no text uses, the longest unused first.
    for (;;) {
        SharedRender* oldest = nullptr;
        bool freeSlot = false;
        for (int i = 0; i < kSharedRenders; ++i) {
            SharedRender& r = renders[i];
            freeSlot |= !r.cache.texture;
            if (r.cache.texture && r.users == 0 && (!oldest || r.used < oldest->used)) oldest = &r;
        }
        if (freeSlot && held + pixels(c) <= kSharedPixelBudget) break;
        if (!oldest) return;  // all in use: this text keeps its own render
        held -= pixels(oldest->cache);
        RenderDevice::DestroyTexture(oldest->cache.texture);
        oldest->cache.texture = nullptr;
    }
    for (int i = 0; i < kSharedRenders; ++i) {
        SharedRender& r = renders[i];
        if (r.cache.texture) continue;
        c.shared = true;
        r.cache = c;
        r.users = 1;
        return;
    }
}

void Text::ReleaseCache(Cache& c) {
    if (c.shared) {
        for (int i = 0; i < kSharedRenders; ++i) {
            SharedRender& r = SharedRenders()[i];
            if (r.cache.texture == c.texture && r.cache.renderer == c.renderer && r.users > 0) --r.users;
        }
    } else if (c.texture && c.renderer == RenderDevice::generation()) {
        // Textures of a renderer that has gone died with it.
        RenderDevice::DestroyTexture(c.texture);
    }
    c.texture = nullptr;
    c.renderer = 0;
    c.shared = false;
}

void Text::Release() {
    ReleaseCache(_cache);
}

Vec2 Text::renderedSize() const {
    if (!_cache.texture) return {};
    return {_cache.width / _cache.pxPerUnit, _cache.height / _cache.pxPerUnit};
}

bool Text::Prepare(float pxPerUnit, Vec2 box) {
    if (text.empty() || !RenderDevice::renderer()) return false;
    const int px = std::max(1, static_cast<int>(std::lround(fontSize * pxPerUnit)));
    const int wrapPx = wrap && box.x > 0.0f ? std::max(1, static_cast<int>(box.x * pxPerUnit)) : 0;
    const int fitPx = shrinkToFit && box.y > 0.0f ? static_cast<int>(box.y * pxPerUnit) : 0;
    const int align = HorizontalAlign(alignment);
    const bool outlined = outlineWidth > 0.0f && outlineColor.a > 0.0f;
    const uint32_t colours = outlined ? Pack(color, false) : 0u;
    const uint32_t outline = outlined ? Pack(outlineColor, true) : 0u;
    const float outlinePx = outlined ? outlineWidth * pxPerUnit : 0.0f;
    const auto matches = [&](const Cache& k) {
        return k.renderer == RenderDevice::generation() && k.font == Fonts::generation() &&
               k.pixelSize == px && k.wrapPx == wrapPx && k.fitPx == fitPx && k.align == align &&
               k.colours == colours && k.outline == outline && k.outlinePx == outlinePx && k.text == text;
    };
    // A render that failed is not retried until something changes.
    if (matches(_cache)) return _cache.texture != nullptr;
    ReleaseCache(_cache);
    Cache& c = _cache;
    c.text = text;
    c.pixelSize = px;
    c.wrapPx = wrapPx;
    c.fitPx = fitPx;
    c.align = align;
    c.colours = colours;
    c.outline = outline;
    c.outlinePx = outlinePx;
    c.pad = 0;
    c.baked = outlined;
    c.font = Fonts::generation();
    c.pxPerUnit = pxPerUnit;
    c.renderer = RenderDevice::generation();
    ++_rebuilds;
    if (shareRenders && TakeShared(c)) {
        c.pxPerUnit = pxPerUnit;
        return true;
    }

    int size = px;
    TTF_Font* font = Fonts::Get(size);
    if (!font) return false;
    bool wordSplit = false;
    SDL_Surface* surface = RenderLines(font, text, align, wrapPx, c.lines, &wordSplit);
    const int boxW = shrinkToFit && box.x > 0.0f ? static_cast<int>(box.x * pxPerUnit) : 0;
    const int minSize = std::max(1, static_cast<int>(px * kMinShrink));
    // A word wider than the box is drawn smaller rather than cut, whether or not the text
    // shrinks to fit otherwise.
    while (surface && size > minSize &&
           (wordSplit ||
            (shrinkToFit && ((boxW > 0 && surface->w > boxW) || (fitPx > 0 && surface->h > fitPx))))) {
        SDL_FreeSurface(surface);
        size = std::max(minSize, static_cast<int>(size * kShrinkStep));
        font = Fonts::Get(size);
        surface = font ? RenderLines(font, text, align, wrapPx, c.lines, &wordSplit) : nullptr;
    }
    if (!surface) return false;
    c.width = surface->w;
    c.height = surface->h;
    if (outlined) {
        SDL_Surface* baked = Outlined(surface, outlinePx, color, outlineColor, c.pad);
        SDL_FreeSurface(surface);
        surface = baked;
        if (!surface) return false;
    }
    c.texture = RenderDevice::MakeTexture(surface);
    if (shareRenders) Share(c);
    return c.texture != nullptr;
}

void Text::DrawUnboxed(const DrawContext& ctx, const PixelFrame& frame, float basePx) {
    Draw(ctx, frame, {}, {}, basePx, false);
}

void Text::DrawIn(const DrawContext& ctx, const PixelFrame& frame, Vec2 lo, Vec2 hi, float basePx) {
    Draw(ctx, frame, lo, hi, basePx, true);
}

void Text::Draw(const DrawContext& ctx, const PixelFrame& frameIn, Vec2 lo, Vec2 hi, float basePx,
                bool boxed) {
    if (color.a <= 0.0f) return;
    PixelFrame frame = frameIn;
    const float lenX = std::sqrt(frame.ax.SqrLength()), lenY = std::sqrt(frame.ay.SqrLength());
    const float k = RenderScale(basePx, std::max(lenX, lenY) / basePx);
    if (!Prepare(k, boxed ? hi - lo : Vec2{})) return;
    const Vec2 size = renderedSize();
    if (!boxed) {
        hi = size * 0.5f;
        lo = -hi;
    }
    float x0 = lo.x;
    if (_cache.align == 1) x0 = (lo.x + hi.x - size.x) * 0.5f;
    if (_cache.align == 2) x0 = hi.x - size.x;
    float y1 = hi.y;
    const int v = VerticalAlign(alignment);
    if (v == 1) y1 = (lo.y + hi.y + size.y) * 0.5f;
    if (v == 2) y1 = lo.y + size.y;
    const float y0 = y1 - size.y, x1 = x0 + size.x;

    // Drawn one to one, the glyphs stay sharp only on whole pixels.
    if (std::fabs(frame.ax.y) < 1e-4f && std::fabs(frame.ay.x) < 1e-4f && std::fabs(lenX - k) < 1e-3f) {
        const Vec2 corner = frame.Map({x0, y1});
        frame.origin += Vec2{std::round(corner.x) - corner.x, std::round(corner.y) - corner.y};
    }
    // A baked outline has its colours in the texture: only the alpha is applied.
    const float pad = static_cast<float>(_cache.pad) / _cache.pxPerUnit;
    const Color tint = _cache.baked ? Color{1.0f, 1.0f, 1.0f, color.a} : color;
    DrawQuad(ctx, frame, x0 - pad, y0 - pad, x1 + pad, y1 + pad, _cache.texture, nullptr, tint);
}

}  // namespace eng
