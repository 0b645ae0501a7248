#include "engine/ui/Bidi.h"

#include <algorithm>
#include <vector>

#include "engine/ui/LineBreak.h"

namespace eng {

namespace {

enum class Kind { L, R, Number, Neutral, Mark };

bool IsMark(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0591 && c <= 0x05BD) || c == 0x05BF || c == 0x05C1 ||
           c == 0x05C2 || c == 0x05C4 || c == 0x05C5 || c == 0x05C7 || (c >= 0x0610 && c <= 0x061A) ||
           (c >= 0x064B && c <= 0x065F) || c == 0x0670 || (c >= 0x06D6 && c <= 0x06ED);
}

Kind KindOf(char32_t c) {
    if (IsMark(c)) return Kind::Mark;
    if ((c >= '0' && c <= '9') || (c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9))
        return Kind::Number;
    if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF))
        return Kind::R;
    if (c < 0x80) return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? Kind::L : Kind::Neutral;
    if ((c >= 0x2000 && c <= 0x206F) || (c >= 0x00A0 && c <= 0x00BF) || c == 0x00D7 || c == 0x00F7 ||
        (c >= 0x3000 && c <= 0x3003))
        return Kind::Neutral;
    return Kind::L;
}

// Arabic letters U+0621..U+064A: how each joins (N none, R to the letter before only, D both),
// their presentation forms following each other from U+FE80, one slot for N, two for R, four
// for D (isolated, final, initial, medial). 'x' has no forms of its own.
constexpr char kJoining[] = "NRRRRDRDRDDDDDRRRRDDDDDDDDxxxxxTDDDDDDDRRD";

struct Letter {
    char type = 'x';     // N, R, D, T (the joining stroke), x (not an Arabic letter)
    char32_t forms = 0;  // first presentation form
};

Letter ArabicLetter(char32_t c) {
    if (c >= 0x0621 && c <= 0x064A) {
        char32_t base = 0xFE80;
        for (char32_t k = 0x0621; k < c; ++k) {
            const char t = kJoining[k - 0x0621];
            base += t == 'N' ? 1 : t == 'R' ? 2 : t == 'D' ? 4 : 0;
        }
        const char t = kJoining[c - 0x0621];
        return {t, t == 'x' || t == 'T' ? 0 : base};
    }
    // The Persian letters, from the block before.
    switch (c) {
        case 0x067E:
            return {'D', 0xFB56};
        case 0x0686:
            return {'D', 0xFB7A};
        case 0x0698:
            return {'R', 0xFB8A};
        case 0x06A9:
            return {'D', 0xFB8E};
        case 0x06AF:
            return {'D', 0xFB92};
        case 0x06CC:
            return {'D', 0xFBFC};
        default:
            return {};
    }
}

bool JoinsAfter(char type) {  // may join the letter that follows
    return type == 'D' || type == 'T';
}
bool JoinsBefore(char type) {  // may join the letter that comes before
    return type == 'D' || type == 'R' || type == 'T';
}

// Letters in their joining forms; lam and alef become one.
std::vector<char32_t> Shape(const std::vector<char32_t>& in) {
    std::vector<char32_t> out;
    out.reserve(in.size());
    auto neighbour = [&](size_t i, int step) -> char {
        for (size_t k = i; step < 0 ? k-- > 0 : ++k < in.size();)
            if (!IsMark(in[k])) return ArabicLetter(in[k]).type;
        return 'x';
    };
    for (size_t i = 0; i < in.size(); ++i) {
        const Letter l = ArabicLetter(in[i]);
        if (l.forms == 0) {
            out.push_back(in[i]);
            continue;
        }
        const bool before = JoinsAfter(neighbour(i, -1)) && JoinsBefore(l.type);
        // Lam with an alef after it (marks between are rare in names and break the pair).
        if (in[i] == 0x0644 && i + 1 < in.size()) {
            const char32_t a = in[i + 1];
            const char32_t lig = a == 0x0622   ? 0xFEF5
                                 : a == 0x0623 ? 0xFEF7
                                 : a == 0x0625 ? 0xFEF9
                                 : a == 0x0627 ? 0xFEFB
                                               : 0;
            if (lig) {
                out.push_back(lig + (before ? 1 : 0));
                ++i;
                continue;
            }
        }
        const bool after = JoinsAfter(l.type) && JoinsBefore(neighbour(i, 1));
        const int form = before && after ? 3 : after ? 2 : before ? 1 : 0;
        out.push_back(l.forms + static_cast<char32_t>(form));  // R letters never join after, N never at all
    }
    return out;
}

void Append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::string VisualLine(std::string_view logical) {
    std::vector<char32_t> cps;
    bool anyRtl = false;
    for (size_t i = 0; i < logical.size();) {
        const size_t at = i;
        const char32_t cp = DecodeUtf8(logical, i);
        if (i <= at) return std::string(logical);
        cps.push_back(cp);
        anyRtl = anyRtl || KindOf(cp) == Kind::R;
    }
    if (!anyRtl) return std::string(logical);
    std::string again;
    for (char32_t cp : cps) Append(again, cp);
    if (again != logical) return std::string(logical);  // not UTF-8 as it should be
    cps = Shape(cps);

    // Clusters: a character with the marks that follow it stay together when turned round.
    struct Cluster {
        size_t from, to;
        Kind kind;
        int level = 0;
    };
    std::vector<Cluster> cl;
    for (size_t i = 0; i < cps.size(); ++i) {
        const Kind k = KindOf(cps[i]);
        if (k == Kind::Mark && !cl.empty())
            cl.back().to = i + 1;
        else
            cl.push_back({i, i + 1, k == Kind::Mark ? Kind::Neutral : k});
    }
    // The line's direction is its first strong character's.
    Kind base = Kind::L;
    for (const Cluster& c : cl)
        if (c.kind == Kind::L || c.kind == Kind::R) {
            base = c.kind;
            break;
        }
    // Numbers after a left-to-right word read as it does.
    Kind lastStrong = base;
    for (Cluster& c : cl) {
        if (c.kind == Kind::L || c.kind == Kind::R) lastStrong = c.kind;
        if (c.kind == Kind::Number && lastStrong == Kind::L) c.kind = Kind::L;
    }
    // Neutrals between two of one direction take it (numbers count as right-to-left), else the line's.
    auto dir = [](Kind k) { return k == Kind::Number ? Kind::R : k; };
    for (size_t i = 0; i < cl.size(); ++i) {
        if (cl[i].kind != Kind::Neutral) continue;
        size_t j = i;
        while (j < cl.size() && cl[j].kind == Kind::Neutral) ++j;
        const Kind before = i == 0 ? base : dir(cl[i - 1].kind);
        const Kind after = j == cl.size() ? base : dir(cl[j].kind);
        for (size_t k = i; k < j; ++k) cl[k].kind = before == after ? before : base;
        i = j - 1;
    }
    const int baseLevel = base == Kind::R ? 1 : 0;
    int top = 0;
    for (Cluster& c : cl) {
        if (baseLevel == 0)
            c.level = c.kind == Kind::R ? 1 : c.kind == Kind::Number ? 2 : 0;
        else
            c.level = c.kind == Kind::R ? 1 : 2;
        top = std::max(top, c.level);
    }
    // From the highest level down, every run at that level or above is turned round.
    for (int level = top; level >= 1; --level)
        for (size_t i = 0; i < cl.size();) {
            if (cl[i].level < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < cl.size() && cl[j].level >= level) ++j;
            std::reverse(cl.begin() + static_cast<std::ptrdiff_t>(i),
                         cl.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
    std::string out;
    out.reserve(logical.size() + 8);
    for (const Cluster& c : cl)
        for (size_t k = c.from; k < c.to; ++k) Append(out, cps[k]);
    return out;
}

}  // namespace eng
