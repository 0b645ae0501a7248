#include "engine/ui/Text.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/RenderDevice.h"
#include "engine/ui/Fonts.h"
#include "engine/ui/GlyphCache.h"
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

uint32_t Pack(Color c, bool alpha) {
    auto b = [](float v) { return static_cast<uint32_t>(std::lround(Clamp01(v) * 255.0f)); };
    return (b(c.r) << 24) | (b(c.g) << 16) | (b(c.b) << 8) | (alpha ? b(c.a) : 0u);
}

// Buffers that grow to the biggest text seen and stay: composing a text allocates nothing.
template <typename T>
T* Scratch(std::vector<T>& v, size_t n) {
    if (v.size() < n) v.resize(n);
    return v.data();
}

// The glyphs' coverage (w x h) in the text colour over their outline, into `out` (W x H with
// W = w + 2 pad, row pitch `pitch` pixels, ARGB): the same picture as the 8 or 16 shifted
// copies of the outline colour blended under the text on screen, made once.
void Outlined(const uint8_t* glyphs, int w, int h, float radiusPx, Color text, Color outline, int pad,
              uint32_t* out, int pitch) {
    static std::vector<float> throughBuffer;
    const int W = w + 2 * pad, H = h + 2 * pad;
    auto alphaAt = [&](int x, int y) {
        return static_cast<float>(glyphs[static_cast<size_t>(y) * w + x]) / 255.0f;
    };
    // What shows through all outline copies: the product of (1 - their alpha).
    float* through = Scratch(throughBuffer, static_cast<size_t>(W) * H);
    std::fill(through, through + static_cast<size_t>(W) * H, 1.0f);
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
        uint32_t* row = out + static_cast<ptrdiff_t>(y) * pitch;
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
                return static_cast<uint32_t>(std::lround(Clamp01((tc * t + oc * o) / A) * 255.0f));
            };
            row[x] = (static_cast<uint32_t>(std::lround(Clamp01(A) * 255.0f)) << 24) |
                     (mix(text.r, outline.r) << 16) | (mix(text.g, outline.g) << 8) | mix(text.b, outline.b);
        }
    }
}

// Lines broken where a reader expects them (see BreakLines) and measured as the font renderer
// would draw them: the block's size, false when there is nothing to draw.
bool LayOut(GlyphFace& face, const std::string& s, int wrapPx, std::string& lines, bool& wordSplit, int& w,
            int& h) {
    wordSplit = false;
    if (wrapPx <= 0) {
        lines = s;
    } else {
        auto width = [f = &face](std::string_view part) {
            return static_cast<float>(f->Measure(part).width);
        };
        BreakLines(s, static_cast<float>(wrapPx), width, lines, &wordSplit);
    }
    int count = 0, top = 0, bottom = 0;
    w = 0;
    for (size_t at = 0; at <= lines.size(); ++count) {
        size_t end = lines.find('\n', at);
        if (end == std::string::npos) end = lines.size();
        const GlyphFace::LineBox box = face.Measure(std::string_view(lines).substr(at, end - at));
        w = std::max(w, box.width);
        if (box.width > 0) {
            top = std::max(top, box.ystart);
            bottom = std::max(bottom, box.height - box.ystart);
        }
        at = end + 1;
    }
    h = std::max(top + bottom, face.lineSkip()) + face.lineSkip() * (count - 1);
    return w > 0 && h > 0;
}

// Each line at its place in the block (w x h coverage, cleared here), aligned as asked.
void Compose(GlyphFace& face, const std::string& lines, int align, uint8_t* coverage, int w, int h) {
    std::fill(coverage, coverage + static_cast<size_t>(w) * h, uint8_t{0});
    int i = 0;
    for (size_t at = 0; at <= lines.size(); ++i) {
        size_t end = lines.find('\n', at);
        if (end == std::string::npos) end = lines.size();
        const std::string_view line = std::string_view(lines).substr(at, end - at);
        at = end + 1;
        const GlyphFace::LineBox box = face.Measure(line);
        if (box.width <= 0) continue;
        int x = box.xstart;
        if (align == 1) x += w / 2 - box.width / 2;
        if (align == 2) x += w - box.width;
        face.Draw(line, coverage, w, h, x, box.ystart + i * face.lineSkip());
    }
}

// Textures given back by texts, kept for the next render that fits, so a changing text makes
// no new one.
struct PooledTexture {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    uint32_t renderer = 0;
};
constexpr int kPooledTextures = 24;
PooledTexture g_pool[kPooledTextures];

int RoundUp(int v, int step) {
    return (v + step - 1) / step * step;
}

// Whether a kept tw x th texture may take a w x h render: it fits, and wastes little unless
// `loose`.
bool Fits(int tw, int th, int w, int h, bool loose) {
    return tw >= w && th >= h && (loose || tw * th <= 4 * w * h + 4096);
}

// The smallest pooled texture that takes a w x h render; null when none does.
SDL_Texture* TakePooled(int w, int h, bool loose, int& tw, int& th) {
    PooledTexture* best = nullptr;
    for (PooledTexture& p : g_pool) {
        if (p.texture && p.renderer != RenderDevice::generation())
            p.texture = nullptr;  // died with its renderer
        if (!p.texture || !Fits(p.width, p.height, w, h, loose)) continue;
        if (!best || p.width * p.height < best->width * best->height) best = &p;
    }
    if (!best) return nullptr;
    SDL_Texture* t = best->texture;
    tw = best->width;
    th = best->height;
    best->texture = nullptr;
    return t;
}

// A new texture of at least w x h pixels, a little bigger, so the text can grow a digit into it.
SDL_Texture* CreateTexture(int w, int h, int& tw, int& th) {
    tw = RoundUp(w + w / 8, 16);
    th = RoundUp(h, 8);
    // Streaming: the software renderer's copies read its pixels, and they can be written again.
    SDL_Texture* t = SDL_CreateTexture(RenderDevice::renderer(), SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, tw, th);
    if (!t) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

void ReturnTexture(SDL_Texture* t, int tw, int th, uint32_t renderer) {
    if (!t || renderer != RenderDevice::generation()) return;  // died with its renderer
    PooledTexture* slot = nullptr;
    for (PooledTexture& p : g_pool) {
        if (p.texture && p.renderer != renderer) p.texture = nullptr;
        if (!p.texture && !slot) slot = &p;
    }
    if (!slot) {
        // Full: the smallest goes, the new one if it is smaller.
        slot = &g_pool[0];
        for (PooledTexture& p : g_pool)
            if (p.width * p.height < slot->width * slot->height) slot = &p;
        if (slot->width * slot->height > tw * th) {
            RenderDevice::DestroyTexture(t);
            return;
        }
        RenderDevice::DestroyTexture(slot->texture);
    }
    *slot = {t, tw, th, renderer};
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
    const auto pixels = [](const Cache& k) { return k.textureWidth * k.textureHeight; };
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
        ReturnTexture(oldest->cache.texture, oldest->cache.textureWidth, oldest->cache.textureHeight,
                      oldest->cache.renderer);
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

SDL_Texture* Text::TakeUnshared(int w, int h, bool loose, int& tw, int& th) {
    SharedRender* best = nullptr;
    for (int i = 0; i < kSharedRenders; ++i) {
        SharedRender& r = SharedRenders()[i];
        const Cache& k = r.cache;
        if (!k.texture || r.users > 0 || k.renderer != RenderDevice::generation() ||
            !Fits(k.textureWidth, k.textureHeight, w, h, loose))
            continue;
        if (!best || k.textureWidth * k.textureHeight < best->cache.textureWidth * best->cache.textureHeight)
            best = &r;
    }
    if (!best) return nullptr;
    SDL_Texture* t = best->cache.texture;
    tw = best->cache.textureWidth;
    th = best->cache.textureHeight;
    best->cache.texture = nullptr;
    return t;
}

SDL_Texture* Text::AcquireTexture(int w, int h, int& tw, int& th) {
    // A kept texture before a new one: a snug pooled one, a snug one of a render no text shows,
    // then any that fits, so a text first shown late in a game still makes none.
    for (const bool loose : {false, true}) {
        if (SDL_Texture* t = TakePooled(w, h, loose, tw, th)) return t;
        if (SDL_Texture* t = TakeUnshared(w, h, loose, tw, th)) return t;
    }
    return CreateTexture(w, h, tw, th);
}

void Text::ReleaseCache(Cache& c) {
    if (c.shared) {
        for (int i = 0; i < kSharedRenders; ++i) {
            SharedRender& r = SharedRenders()[i];
            if (r.cache.texture == c.texture && r.cache.renderer == c.renderer && r.users > 0) --r.users;
        }
    } else {
        // Textures of a renderer that has gone died with it.
        ReturnTexture(c.texture, c.textureWidth, c.textureHeight, c.renderer);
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
    // A texture of this text's own is written again if the new render fits it.
    SDL_Texture* own = nullptr;
    int ownW = 0, ownH = 0;
    if (!_cache.shared && _cache.texture && _cache.renderer == RenderDevice::generation()) {
        own = _cache.texture;
        ownW = _cache.textureWidth;
        ownH = _cache.textureHeight;
        _cache.texture = nullptr;
    }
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
    const uint32_t renderer = c.renderer;
    if (shareRenders && TakeShared(c)) {
        c.pxPerUnit = pxPerUnit;
        ReturnTexture(own, ownW, ownH, renderer);
        return true;
    }

    int w = 0, h = 0;
    GlyphFace* face = LayOutToFit(px, wrapPx, fitPx, box, pxPerUnit, w, h);
    if (!face) {
        ReturnTexture(own, ownW, ownH, renderer);
        return false;
    }
    c.width = w;
    c.height = h;
    static std::vector<uint8_t> coverageBuffer;
    uint8_t* coverage = Scratch(coverageBuffer, static_cast<size_t>(w) * h);
    Compose(*face, c.lines, align, coverage, w, h);
    if (outlined) c.pad = static_cast<int>(std::ceil(outlinePx));
    if (!WriteTexture(coverage, outlined, outlinePx, own, ownW, ownH)) return false;
    if (shareRenders) Share(c);
    return true;
}

bool Text::LearnAhead(float pxPerUnit, PrepareBudget& budget) {
    if (!Fonts::Ready()) {
        // The font is still being looked up: the hold waits for it, a frame does not.
        budget.Retry();
        return false;
    }
    const int px = std::max(1, static_cast<int>(std::lround(fontSize * pxPerUnit)));
    // A text of many new glyphs learns them over a few frames' shares, not in one. (Not at the
    // sizes it may shrink to: a font size open costs several hundred KiB.)
    GlyphFace* face = Glyphs::Face(px);
    if (face && !face->LearnWhile(text, [&] { return budget.Expired(); })) {
        budget.Retry();
        return false;
    }
    return true;
}

bool Text::ShrinkAhead(float pxPerUnit, Vec2 box, PrepareBudget& budget) {
    const int px = std::max(1, static_cast<int>(std::lround(fontSize * pxPerUnit)));
    const int wrapPx = wrap && box.x > 0.0f ? std::max(1, static_cast<int>(box.x * pxPerUnit)) : 0;
    const int fitPx = shrinkToFit && box.y > 0.0f ? static_cast<int>(box.y * pxPerUnit) : 0;
    int w = 0, h = 0;
    bool stopped = false;
    LayOutToFit(px, wrapPx, fitPx, box, pxPerUnit, w, h, &budget, &stopped);
    if (stopped) budget.Retry();
    return !stopped;
}

GlyphFace* Text::LayOutToFit(int px, int wrapPx, int fitPx, Vec2 box, float pxPerUnit, int& w, int& h,
                             const PrepareBudget* budget, bool* stopped) {
    int size = px;
    GlyphFace* face = Glyphs::Face(size);
    bool wordSplit = false;
    bool laidOut = face && LayOut(*face, text, wrapPx, _cache.lines, wordSplit, w, h);
    const int boxW = shrinkToFit && box.x > 0.0f ? static_cast<int>(box.x * pxPerUnit) : 0;
    const int minSize = std::max(1, static_cast<int>(px * kMinShrink));
    // A word wider than the box is drawn smaller rather than cut, whether or not the text
    // shrinks to fit otherwise.
    while (laidOut && size > minSize &&
           (wordSplit || (shrinkToFit && ((boxW > 0 && w > boxW) || (fitPx > 0 && h > fitPx))))) {
        size = std::max(minSize, static_cast<int>(size * kShrinkStep));
        // A face is a few milliseconds' work: ahead of showing, only while the frame's share lasts.
        if (budget && !Glyphs::Has(size) && budget->Expired()) {
            *stopped = true;
            return nullptr;
        }
        face = Glyphs::Face(size);
        laidOut = face && LayOut(*face, text, wrapPx, _cache.lines, wordSplit, w, h);
    }
    return laidOut ? face : nullptr;
}

bool Text::WriteTexture(const uint8_t* coverage, bool outlined, float outlinePx, SDL_Texture* own, int ownW,
                        int ownH) {
    Cache& c = _cache;
    const uint32_t renderer = c.renderer;
    const int w = c.width, h = c.height;
    const int W = w + 2 * c.pad, H = h + 2 * c.pad;
    int tw = ownW, th = ownH;
    SDL_Texture* t = own;
    if (!t || tw < W || th < H) {
        ReturnTexture(own, ownW, ownH, renderer);
        t = AcquireTexture(W, H, tw, th);
        if (!t) return false;
    }
    RenderDevice::BeforeTextureWrite(t);
    // One clear row and column past the text, so smooth scaling reads nothing left from before.
    const SDL_Rect area{0, 0, std::min(W + 1, tw), std::min(H + 1, th)};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(t, &area, &pixels, &pitch) != 0) {
        ReturnTexture(t, tw, th, renderer);
        return false;
    }
    auto* out = static_cast<uint32_t*>(pixels);
    const int stride = pitch / 4;
    if (outlined) {
        Outlined(coverage, w, h, outlinePx, color, outlineColor, c.pad, out, stride);
    } else {
        // White glyphs, their colour applied when drawing; white under the clear pixels too,
        // so smooth scaling blends no dark fringe.
        for (int y = 0; y < H; ++y) {
            uint32_t* row = out + static_cast<ptrdiff_t>(y) * stride;
            const uint8_t* from = coverage + static_cast<size_t>(y) * w;
            for (int x = 0; x < W; ++x) row[x] = (static_cast<uint32_t>(from[x]) << 24) | 0x00FFFFFFu;
        }
    }
    const uint32_t clear = outlined ? 0u : 0x00FFFFFFu;
    for (int y = 0; y < area.h; ++y) {
        uint32_t* row = out + static_cast<ptrdiff_t>(y) * stride;
        for (int x = y < H ? W : 0; x < area.w; ++x) row[x] = clear;
    }
    SDL_UnlockTexture(t);
    c.texture = t;
    c.textureWidth = tw;
    c.textureHeight = th;
    return true;
}

void Text::DrawUnboxed(const DrawContext& ctx, const PixelFrame& frame, float basePx) {
    Draw(ctx, frame, {}, {}, basePx, false);
}

void Text::DrawIn(const DrawContext& ctx, const PixelFrame& frame, Vec2 lo, Vec2 hi, float basePx) {
    Draw(ctx, frame, lo, hi, basePx, true);
}

void Text::Draw(const DrawContext& ctx, const PixelFrame& frameIn, Vec2 lo, Vec2 hi, float basePx,
                bool boxed) {
    if (color.a <= 0.0f && !ctx.prepareOnly) return;
    PixelFrame frame = frameIn;
    const float lenX = std::sqrt(frame.ax.SqrLength()), lenY = std::sqrt(frame.ay.SqrLength());
    const float k = RenderScale(basePx, std::max(lenX, lenY) / basePx);
    if (ctx.budget && !text.empty() && !LearnAhead(k, *ctx.budget)) return;
    if (ctx.budget && !text.empty() && !ShrinkAhead(k, boxed ? hi - lo : Vec2{}, *ctx.budget)) return;
    if (ctx.prepareOnly && !text.empty()) {
        // Rendered once at the most its animations grow it (a banner's pop): the texture made
        // for that stays with it, so the pop makes none in play.
        const float grown =
            RenderScale(basePx, std::max(lenX, lenY) / basePx * AnimatedGrowth(*gameObject()));
        if (grown > k) Prepare(grown, boxed ? hi - lo : Vec2{});
    }
    if (!Prepare(k, boxed ? hi - lo : Vec2{}) || ctx.prepareOnly) return;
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
    const SDL_Rect src{0, 0, _cache.width + 2 * _cache.pad, _cache.height + 2 * _cache.pad};
    const bool whole = src.w == _cache.textureWidth && src.h == _cache.textureHeight;
    DrawQuad(ctx, frame, x0 - pad, y0 - pad, x1 + pad, y1 + pad, _cache.texture, whole ? nullptr : &src,
             tint);
}

}  // namespace eng
