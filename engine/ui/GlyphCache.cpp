#include "engine/ui/GlyphCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

#include "engine/core/Log.h"
#include "engine/ui/Fonts.h"
#include "engine/ui/LineBreak.h"

namespace eng {

namespace {

constexpr size_t kMaxFaces = 48;

bool Skipped(char32_t cp) {
    return cp == 0xFEFF || cp == 0xFFFE;  // byte order marks draw nothing
}

// Latin, Greek, Cyrillic and their punctuation kern; Japanese glyphs sit on a fixed grid.
bool Kerns(char32_t cp) {
    return cp >= 0x20 && cp < 0x2000;
}

// Writes one to four bytes without a terminator and returns how many; U+3044 becomes E3 81 84.
int Utf8(char32_t cp, char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

// The order counts: the left character fills the high half, so AV and VA have separate entries.
uint64_t PairKey(char32_t a, char32_t b) {
    return (static_cast<uint64_t>(a) << 32) | b;
}

struct Faces {
    uint32_t font = 0;  // Fonts::generation() the faces belong to
    // Goes up with each face handed out; the entry with the smallest `used` is the longest unused.
    uint64_t clock = 0;
    struct Entry {
        std::unique_ptr<GlyphFace> face;
        uint64_t used = 0;
    };
    std::map<int, Entry> bySize;
};
Faces& AllFaces() {
    static Faces f;
    return f;
}

}  // namespace

GlyphFace::GlyphFace(int pixelSize) : _pixelSize(pixelSize) {
    TTF_Font* font = Fonts::Get(pixelSize);
    if (!font) return;
    _ascent = TTF_FontAscent(font);
    _height = TTF_FontHeight(font);
    _lineSkip = TTF_FontLineSkip(font);
    _ok = true;
    // Scores, prices and countdowns change their digits while they show: all ten are learnt with
    // the face, not in the frame a new one first shows.
    Measure("0123456789");
}

void GlyphFace::Render(char32_t cp, Glyph& g) {
    TTF_Font* font = Fonts::Get(_pixelSize);
    if (!font) return;
    if (!TTF_GlyphIsProvided32(font, cp)) {
        // A name in another script: drawn from a face that has it, on the same baseline.
        if (TTF_Font* other = Fonts::FallbackFor(cp, _pixelSize)) {
            font = other;
            g.fallback = true;
        } else {
            Log::WarningOnce("glyph-missing",
                             "No font has a glyph for U+%04X (and maybe others): drawn as it gives",
                             static_cast<unsigned>(cp));
        }
    }
    const int ascent = g.fallback ? TTF_FontAscent(font) : _ascent;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(font, cp, &minx, &maxx, &miny, &maxy, &advance) != 0) return;
    g.boxLeft = minx;
    g.boxWidth = maxx - minx;
    g.boxTop = maxy;
    g.boxRows = maxy - miny;
    g.advance = advance * 64;
    // The renderer advances in 64ths of a pixel, more finely than the metrics say: a row of 64
    // of the glyph is as many pixels wide as one advance is 64ths.
    char row[64 * 4 + 1];
    int n = 0;
    for (int i = 0; i < 64; ++i) n += Utf8(cp, row + n);
    row[n] = '\0';
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font, row, &w, &h) == 0 && w > 0) g.advance = w + std::min(0, minx);
    SDL_Surface* s = TTF_RenderGlyph32_Blended(font, cp, SDL_Color{255, 255, 255, 255});
    if (!s) return;  // nothing to draw (a space)
    SDL_Surface* argb = s->format->format == SDL_PIXELFORMAT_ARGB8888
                            ? s
                            : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    if (argb) {
        // Where the renderer put the pen and the baseline in a text of this one glyph.
        const int penX = std::max(0, -minx);
        const int baseY = std::max(0, maxy - ascent) + ascent;
        auto alpha = [&](int x, int y) {
            const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) +
                                                              static_cast<ptrdiff_t>(y) * argb->pitch);
            return static_cast<uint8_t>(row[x] >> 24);
        };
        int x0 = argb->w, y0 = argb->h, x1 = -1, y1 = -1;
        for (int y = 0; y < argb->h; ++y)
            for (int x = 0; x < argb->w; ++x)
                if (alpha(x, y)) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
        if (x1 >= x0) {
            g.inkLeft = x0 - penX;
            g.inkTop = baseY - y0;
            g.inkWidth = x1 - x0 + 1;
            g.inkRows = y1 - y0 + 1;
            g.offset = _coverage.size();
            _coverage.resize(_coverage.size() + static_cast<size_t>(g.inkWidth) * g.inkRows);
            uint8_t* out = _coverage.data() + g.offset;
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) *out++ = alpha(x, y);
        }
        if (argb != s) SDL_FreeSurface(argb);
    }
    SDL_FreeSurface(s);
}

// Measured, not asked: the renderer shapes with HarfBuzz, which kerns from the font's GPOS table,
// while TTF_GetFontKerningSizeGlyphs32 reads only the old kern table, which the game's font does
// not have (it answers 0 for every pair the renderer moves).
int GlyphFace::Learn(char32_t a, const Glyph& ga, char32_t b, const Glyph& gb) {
    TTF_Font* font = Fonts::Get(_pixelSize);
    if (!font) return 0;
    char pair[9];
    int n = Utf8(a, pair);
    n += Utf8(b, pair + n);
    pair[n] = '\0';
    int measured = 0, h = 0;
    if (TTF_SizeUTF8(font, pair, &measured, &h) != 0) return 0;
    // The predicted width of the pair when b's pen is moved by `shift` 64ths; it spans the origin,
    // both boxes and the final pen.
    const auto width = [&](int shift) {
        const int penB = (ga.advance + shift) >> 6;
        const int end = (ga.advance + shift + gb.advance) >> 6;
        const int minx = std::min({0, ga.boxLeft, penB + gb.boxLeft});
        const int maxx = std::max({0, ga.boxLeft + ga.boxWidth, penB + gb.boxLeft + gb.boxWidth, end});
        return maxx - minx;
    };
    // Whole pixels only, and only where they are more than the renderer's rounding.
    const int shift = measured - width(0);
    // If 37 is measured where 40 was predicted, shift is -3, and -192 is returned provided that
    // width(-192) is 37 too. A difference of one pixel counts as rounding.
    return std::abs(shift) >= 2 && width(shift * 64) == measured ? shift * 64 : 0;
}

char32_t GlyphFace::NextCodePoint(std::string_view text, size_t& i) {
    return DecodeUtf8(text, i);
}

const GlyphFace::Glyph& GlyphFace::Find(char32_t cp) {
    if (auto it = _glyphs.find(cp); it != _glyphs.end()) return it->second;
    Glyph g;
    Render(cp, g);
    g.kerned = Kerns(cp) && !g.fallback;  // pairs are learnt from the game's own face
    if (g.kerned) {
        // Every pair with the glyphs seen so far, both ways, learnt now: later texts of the
        // same glyphs ask the renderer nothing.
        for (char32_t other : _kerned) {
            const Glyph& o = _glyphs.at(other);
            if (const int k = Learn(other, o, cp, g)) _kerning.emplace(PairKey(other, cp), k);
            if (const int k = Learn(cp, g, other, o)) _kerning.emplace(PairKey(cp, other), k);
        }
        if (const int k = Learn(cp, g, cp, g)) _kerning.emplace(PairKey(cp, cp), k);
        _kerned.push_back(cp);
    }
    return _glyphs.emplace(cp, g).first->second;
}

int GlyphFace::Kerning(char32_t a, const Glyph& ga, char32_t b, const Glyph& gb) const {
    if (!ga.kerned || !gb.kerned || _kerning.empty()) return 0;
    const auto it = _kerning.find(PairKey(a, b));
    // Pairs that learnt 0 were not stored, so a missing entry means no kerning.
    return it == _kerning.end() ? 0 : it->second;
}

template <typename Fn>
int GlyphFace::Walk(std::string_view line, Fn&& each) {
    // DecodeUtf8 moves i forward. Kerning is added before the callback, so `at` is the glyph's
    // final pen, and the returned pen includes the last advance. A skipped mark leaves prev alone,
    // so its neighbours still kern.
    int pen = 0;
    char32_t prev = 0;
    const Glyph* prevGlyph = nullptr;
    for (size_t i = 0; i < line.size();) {
        const char32_t cp = DecodeUtf8(line, i);
        if (Skipped(cp)) continue;
        const Glyph& g = Find(cp);
        if (prevGlyph) pen += Kerning(prev, *prevGlyph, cp, g);
        each(g, pen);
        pen += g.advance;
        prev = cp;
        prevGlyph = &g;
    }
    return pen;
}

GlyphFace::LineBox GlyphFace::Measure(std::string_view line) {
    LineBox box;
    if (!_ok || line.empty()) return box;
    // The box starts with the full font height and grows only where a glyph sticks out. A first
    // glyph with boxLeft -2 gives xstart 2, the room needed left of the pen.
    int minx = 0, maxx = 0, miny = 0, maxy = _height;
    const int pen = Walk(line, [&](const Glyph& g, int at) {
        const int left = (at >> 6) + g.boxLeft, top = _ascent - g.boxTop;
        minx = std::min(minx, left);
        maxx = std::max(maxx, left + g.boxWidth);
        miny = std::min(miny, top);
        maxy = std::max(maxy, top + g.boxRows);
    });
    // Counts the last advance too, so trailing spaces widen the line.
    maxx = std::max(maxx, pen >> 6);
    box.width = maxx - minx;
    box.height = maxy - miny;
    box.xstart = -minx;
    box.ystart = -miny;
    return box;
}

void GlyphFace::Draw(std::string_view line, uint8_t* dst, int w, int h, int x, int y) {
    if (!_ok) return;
    Walk(line, [&](const Glyph& g, int at) {
        const int gx = x + (at >> 6) + g.inkLeft, gy = y + _ascent - g.inkTop;
        // Taken inside the callback, after Find, which may have reallocated _coverage for a new
        // glyph.
        const uint8_t* src = _coverage.data() + g.offset;
        for (int r = 0; r < g.inkRows; ++r) {
            const int ty = gy + r;
            if (ty < 0 || ty >= h) continue;
            uint8_t* row = dst + static_cast<ptrdiff_t>(ty) * w;
            const uint8_t* from = src + static_cast<ptrdiff_t>(r) * g.inkWidth;
            // Clips to the target's left and right edges. Overlapping glyphs keep the stronger
            // coverage, as a sum could overflow the byte.
            for (int c = std::max(0, -gx); c < g.inkWidth && gx + c < w; ++c)
                row[gx + c] = std::max(row[gx + c], from[c]);
        }
    });
}

// The face stays owned by the cache: a later call may drop it for a new font or to make room, and
// Clear drops them all, so the pointer is not for keeping.
GlyphFace* Glyphs::Face(int pixelSize) {
    Faces& f = AllFaces();
    if (f.font != Fonts::generation()) {
        f.bySize.clear();
        f.font = Fonts::generation();
    }
    if (auto it = f.bySize.find(pixelSize); it != f.bySize.end()) {
        it->second.used = ++f.clock;
        // A face that failed to open stays cached, so its size is not tried again until the entry
        // is dropped.
        return it->second.face->ok() ? it->second.face.get() : nullptr;
    }
    if (f.bySize.size() >= kMaxFaces) {
        // A long scale animation walks through many sizes: the longest unused goes.
        auto oldest = f.bySize.begin();
        for (auto it = f.bySize.begin(); it != f.bySize.end(); ++it)
            if (it->second.used < oldest->second.used) oldest = it;
        f.bySize.erase(oldest);
    }
    auto& e = f.bySize[pixelSize];
    e.face = std::make_unique<GlyphFace>(pixelSize);
    e.used = ++f.clock;
    return e.face->ok() ? e.face.get() : nullptr;
}

bool Glyphs::Has(int pixelSize) {
    const Faces& f = AllFaces();
    return f.font == Fonts::generation() && f.bySize.count(pixelSize) != 0;
}

void Glyphs::Clear() {
    AllFaces().bySize.clear();
}

}  // namespace eng
