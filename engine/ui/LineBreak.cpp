#include "engine/ui/LineBreak.h"

#include <vector>

namespace eng {

namespace {

struct Glyph {
    char32_t cp;
    size_t at;   // byte offset
    size_t len;  // bytes
};

// Into `out`, whose capacity is kept: breaking a text again allocates nothing.
void Decode(std::string_view s, std::vector<Glyph>& out) {
    out.clear();
    size_t i = 0;
    while (i < s.size()) {
        const size_t at = i;
        const char32_t cp = DecodeUtf8(s, i);
        out.push_back({cp, at, i - at});
    }
}

bool In(char32_t c, std::u32string_view set) {
    return set.find(c) != std::u32string_view::npos;
}

constexpr std::u32string_view kNoStart =
    U"。、，．！？!?」』）)］]｝}〉》】ー・…‥ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ々〜：；:;";
constexpr std::u32string_view kNoEnd = U"「『（(［[｛{〈《【";
constexpr std::u32string_view kParticles = U"をがはにでのとへも";
constexpr std::u32string_view kAfterPause = U"、。！？!?，";

bool IsHiragana(char32_t c) {
    return c >= 0x3041 && c <= 0x309F;
}
bool IsKatakana(char32_t c) {
    return (c >= 0x30A0 && c <= 0x30FF) || c == 0xFF70;
}
bool IsKanji(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || c == 0x3005;
}
bool IsCjk(char32_t c) {
    return IsHiragana(c) || IsKatakana(c) || IsKanji(c) || (c >= 0x3000 && c <= 0x303F) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}
bool IsSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x3000;
}

// How good a break before glyph i is: 0 none, 1 only if nothing else fits, 2 inside a word of
// kana or kanji, 3 between Japanese characters, 4 at a space or after a pause mark.
int BreakQuality(const std::vector<Glyph>& g, size_t i) {
    const char32_t a = g[i - 1].cp, b = g[i].cp;
    if (IsSpace(b)) return 0;  // break after the spaces, not before
    if (In(b, kNoStart) || In(a, kNoEnd)) return 0;
    if (IsSpace(a)) return 4;
    if (In(a, kAfterPause) && IsCjk(a)) return 4;
    if (IsCjk(a) || IsCjk(b)) {
        // A particle after a word ends it; を is never anything else.
        if (a == U'を' || (In(a, kParticles) && i >= 2 && !IsHiragana(g[i - 2].cp))) return 3;
        if (IsKatakana(a) && IsKatakana(b)) return 2;
        if (IsKanji(a) && IsKanji(b)) return 2;
        if (IsHiragana(b) && (IsKanji(a) || IsKatakana(a) || IsHiragana(a))) return 2;
        return 3;
    }
    if (a == U'-' && b != U'-') return 3;  // after a hyphen inside a compound
    return 1;
}

}  // namespace

char32_t DecodeUtf8(std::string_view s, size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + n > s.size()) n = s.size() - i;
    char32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    return cp;
}

bool StartsWithClosingMark(std::string_view line) {
    if (line.empty()) return false;
    size_t i = 0;
    const char32_t first = DecodeUtf8(line, i);
    return In(first, kNoStart) && IsCjk(first);
}

std::string BreakLines(std::string_view text, float maxWidth,
                       const std::function<float(std::string_view)>& width, bool* wordSplit) {
    std::string out;
    BreakLines(text, maxWidth, width, out, wordSplit);
    return out;
}

void BreakLines(std::string_view text, float maxWidth, const std::function<float(std::string_view)>& width,
                std::string& out, bool* wordSplit) {
    if (wordSplit) *wordSplit = false;
    out.clear();
    thread_local std::vector<Glyph> g;
    size_t start = 0;
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) nl = text.size();
        const std::string_view para = text.substr(start, nl - start);
        Decode(para, g);
        size_t from = 0;  // glyph index where the current line begins
        while (from < g.size()) {
            auto bytes = [&](size_t a, size_t b) {  // glyphs [a, b), spaces at the end left off
                while (b > a && IsSpace(g[b - 1].cp)) --b;
                if (b == a) return std::string_view{};
                return para.substr(g[a].at, g[b - 1].at + g[b - 1].len - g[a].at);
            };
            if (width(bytes(from, g.size())) <= maxWidth) {
                out.append(bytes(from, g.size()));
                break;
            }
            // The furthest glyph the line can reach, then the best break up to it.
            size_t reach = from + 1;
            while (reach < g.size() && width(bytes(from, reach + 1)) <= maxWidth) ++reach;
            size_t best = 0;
            int bestQ = 0;
            for (size_t i = reach; i > from; --i) {
                if (i == g.size()) continue;
                const int q = BreakQuality(g, i);
                // A better kind of break wins if it keeps at least half the line.
                const bool longEnough = width(bytes(from, i)) >= maxWidth * 0.5f;
                if (q > bestQ && (bestQ <= 1 || longEnough)) {
                    best = i;
                    bestQ = q;
                }
                if (q == 4 && longEnough) break;
            }
            if (bestQ <= 1) {
                // No word boundary fits: the word is cut where the box ends, and the caller had
                // better draw smaller.
                if (wordSplit) *wordSplit = true;
                best = reach;
            }
            out.append(bytes(from, best));
            out.push_back('\n');
            from = best;
            while (from < g.size() && IsSpace(g[from].cp)) ++from;
        }
        if (nl >= text.size()) break;
        out.push_back('\n');
        start = nl + 1;
    }
}

}  // namespace eng
