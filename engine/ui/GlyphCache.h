#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace eng {

// The game's font at one pixel size, each glyph rendered once, the first time a text shows it:
// measuring and drawing texts of glyphs already seen allocates nothing. Lines come out where
// the font renderer puts them: the same advances, the same pair kerning of Latin glyphs, the
// same line height.
class GlyphFace {
  public:
    // A line's box as the font renderer makes it: from the leftmost ink (or the pen's start) to
    // the rightmost ink (or the pen's end), and from the highest ink (or the top of the ascent)
    // to the lowest (or the bottom of the font's height).
    struct LineBox {
        int width = 0;
        int height = 0;
        int xstart = 0;  // where the pen starts, from the box's left
        int ystart = 0;  // where the ascent's top is, from the box's top
    };

    explicit GlyphFace(int pixelSize);

    int pixelSize() const { return _pixelSize; }
    int ascent() const { return _ascent; }
    int height() const { return _height; }
    int lineSkip() const { return _lineSkip; }
    bool ok() const { return _ok; }

    // Renders the glyphs of `text` not seen yet, one at a time while `deadline` has not
    // passed; true once all are known.
    template <typename Expired>
    bool LearnWhile(std::string_view text, Expired&& expired);
    LineBox Measure(std::string_view line);
    // The line's coverage blended (the highest wins) into `dst` (w x h bytes), the pen starting
    // at x and the ascent's top at y.
    void Draw(std::string_view line, uint8_t* dst, int w, int h, int x, int y);

  private:
    struct Glyph {
        // The box the font renderer lays out with: from the pen, rightwards; from the baseline,
        // upwards.
        int boxLeft = 0;
        int boxWidth = 0;
        int boxTop = 0;
        int boxRows = 0;
        int advance = 0;  // 64ths of a pixel
        // The ink kept: its top left corner from the pen and the baseline (y up), and its size.
        int inkLeft = 0;
        int inkTop = 0;
        int inkWidth = 0;
        int inkRows = 0;
        size_t offset = 0;  // of the ink's coverage in _coverage
        bool kerned = false;
        bool fallback = false;  // drawn from a fallback face
    };
    const Glyph& Find(char32_t cp);
    static char32_t NextCodePoint(std::string_view text, size_t& i);
    void Render(char32_t cp, Glyph& g);
    // The pen's shift (64ths of a pixel) between a and b that the font renderer applies, learnt
    // from it once.
    int Learn(char32_t a, const Glyph& ga, char32_t b, const Glyph& gb);
    int Kerning(char32_t a, const Glyph& ga, char32_t b, const Glyph& gb) const;
    // Calls each(glyph, pen) along the line, the pen from 0 in 64ths of a pixel; gives the pen's
    // end.
    template <typename Fn>
    int Walk(std::string_view line, Fn&& each);

    int _pixelSize;
    int _ascent = 0;
    int _height = 0;
    int _lineSkip = 0;
    bool _ok = false;
    std::unordered_map<char32_t, Glyph> _glyphs;
    std::unordered_map<uint64_t, int> _kerning;  // only the pairs that shift
    std::vector<char32_t> _kerned;               // the glyphs kerned against each other
    std::vector<uint8_t> _coverage;
};

template <typename Expired>
bool GlyphFace::LearnWhile(std::string_view text, Expired&& expired) {
    if (!_ok) return true;
    for (size_t i = 0; i < text.size();) {
        const size_t at = i;
        const char32_t cp = NextCodePoint(text, i);
        if (i == at) break;
        if (_glyphs.count(cp) != 0) continue;
        if (expired()) return false;
        Find(cp);
    }
    return true;
}

namespace Glyphs {
// The face of that pixel size, made on first use; null when there is no font. Faces go when the
// font changes, and the longest unused when too many sizes have been asked for.
GlyphFace* Face(int pixelSize);
// Whether that size's face is made already (asking for it then costs nothing).
bool Has(int pixelSize);
// Drops every face (the font changed, or a test starts over).
void Clear();
}  // namespace Glyphs

}  // namespace eng
