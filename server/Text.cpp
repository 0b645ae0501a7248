/*
 * Checks text that comes from outside before the rest of the server uses it: player names, saved
 * game names, JSON bodies and decimal counts. Each check either accepts the whole text or refuses
 * it; nothing is repaired or cut short. Player names are decoded one code point at a time, and the
 * first bad one ends the check. The functions share no state.
 */
#include "server/Text.h"

namespace server {

namespace {

// Decodes one UTF-8 sequence at `i` (advanced past it); -1 for an invalid, overlong or
// surrogate sequence.
long NextCodePoint(std::string_view s, size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra;
    long cp;
    long min;
    if ((c & 0xe0) == 0xc0) {
        extra = 1, cp = c & 0x1f, min = 0x80;
    } else if ((c & 0xf0) == 0xe0) {
        extra = 2, cp = c & 0x0f, min = 0x800;
    } else if ((c & 0xf8) == 0xf0) {
        extra = 3, cp = c & 0x07, min = 0x10000;
    } else {
        return -1;
    }
    // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC. A
    // sequence cut off by the end of the text is invalid.
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size()) return -1;
        const unsigned char t = static_cast<unsigned char>(s[i++]);
        if ((t & 0xc0) != 0x80) return -1;
        cp = cp << 6 | (t & 0x3f);
    }
    // `min` catches overlong forms: C0 80 decodes to 0, below the 0x80 that a two-byte sequence
    // must reach.
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return -1;
    return cp;
}

// Unicode's control (Cc) and format (Cf) characters, the line and paragraph separators, and
// the noncharacters.
bool Unprintable(long cp) {
    if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0)) return true;
    // The mask drops the lowest bit and the plane, so the last two code points of every plane
    // match, such as U+FFFE and U+1FFFF.
    if ((cp & 0xfffe) == 0xfffe || (cp >= 0xfdd0 && cp <= 0xfdef)) return true;
    static constexpr long kFormat[][2] = {
        {0x00ad, 0x00ad},   {0x0600, 0x0605},   {0x061c, 0x061c},   {0x06dd, 0x06dd},   {0x070f, 0x070f},
        {0x0890, 0x0891},   {0x08e2, 0x08e2},   {0x180e, 0x180e},   {0x200b, 0x200f},   {0x2028, 0x202e},
        {0x2060, 0x2064},   {0x2066, 0x206f},   {0xfeff, 0xfeff},   {0xfff9, 0xfffb},   {0x110bd, 0x110bd},
        {0x110cd, 0x110cd}, {0x13430, 0x1343f}, {0x1bca0, 0x1bca3}, {0x1d173, 0x1d17a}, {0xe0001, 0xe0001},
        {0xe0020, 0xe007f},
    };
    for (const auto& r : kFormat)
        if (cp >= r[0] && cp <= r[1]) return true;
    return false;
}

bool Blank(long cp) {
    return cp == ' ' || cp == 0xa0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200a) || cp == 0x202f ||
           cp == 0x205f || cp == 0x3000 || cp == 0x3164;
}

}  // namespace

bool ValidPlayerName(std::string_view name) {
    size_t chars = 0;
    bool allBlank = true;
    for (size_t i = 0; i < name.size();) {
        const long cp = NextCodePoint(name, i);
        if (cp < 0 || Unprintable(cp)) return false;
        // Counts code points, not bytes: twenty characters of three bytes each still pass.
        if (++chars > kMaxNameChars) return false;
        allBlank = allBlank && Blank(cp);
    }
    return chars > 0 && !allBlank;
}

bool ValidSaveName(std::string_view name) {
    // Refusing a leading dot rules out "." and ".." while "run.1" stays allowed.
    if (name.empty() || name.size() > kMaxSaveNameBytes || name[0] == '.') return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

std::optional<nlohmann::json> ParseJsonObject(std::string_view body) {
    // Counted outside strings only; the parser itself would recurse once per level.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (inString) {
            if (c == '\\') {
                // Steps over the escaped character, so the quote in \" does not end the string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > kMaxJsonDepth) return std::nullopt;
        } else if (c == '}' || c == ']') {
            // A stray closer can take the depth below zero, but the parser then rejects the text
            // at that bracket.
            --depth;
        }
    }
    // The last argument turns exceptions off, so malformed text comes back as a discarded value.
    nlohmann::json j = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    return j;
}

std::optional<int64_t> ParseCount(std::string_view text, int64_t max) {
    // Eighteen digits stay below the int64_t limit of about 9.2e18, so the loop cannot overflow.
    // Leading zeros count as digits too.
    if (text.empty() || text.size() > 18) return std::nullopt;
    int64_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v > max) return std::nullopt;
    return v;
}

}  // namespace server
