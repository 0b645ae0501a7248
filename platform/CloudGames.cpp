/*
 * Checks the names players may show to others and supplies the answers of a cloud service that has
 * no boards or names of its own. ValidPlayerName walks the text one code point at a time, refusing
 * bad encoding and invisible characters before it judges the length. The default service calls
 * report failure through the main thread's queue, so callers get their answer later, as from a
 * real service.
 */
#include "platform/CloudGames.h"

#include "engine/core/MainThreadQueue.h"

namespace platform {

namespace {
// One code point of valid UTF-8 at `i` (advanced), or -1.
int64_t NextCodePoint(const std::string& s, size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The leading bits of the first byte give the length; a continuation byte in first place gives
    // 0 and is refused. For the bytes C3 A9 the length is 2, and the payloads 03 and 29 join to
    // E9.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + static_cast<size_t>(len) > s.size()) return -1;
    int64_t cp = len == 1 ? c : c & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        const auto d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((d >> 6) != 2) return -1;
        cp = (cp << 6) | (d & 0x3F);
    }
    // The least value each length may encode. C0 80 decodes to 0, below 0x80, so this overlong
    // form is refused, as are surrogates and values past 0x10FFFF.
    static constexpr int64_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    i += static_cast<size_t>(len);
    return cp;
}

// Controls and the invisible format characters (direction marks, joiners, the byte order mark).
bool Invisible(int64_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD || cp == 0x061C || cp == 0x180E ||
           (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) ||
           (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF || (cp >= 0xFFF9 && cp <= 0xFFFB) ||
           (cp >= 0xE0000 && cp <= 0xE007F);
}
}  // namespace

bool ValidPlayerName(const std::string& name, std::string* why) {
    auto fail = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    int chars = 0;
    bool ink = false;
    for (size_t i = 0; i < name.size();) {
        const int64_t cp = NextCodePoint(name, i);
        if (cp < 0) return fail("not valid UTF-8");
        if (Invisible(cp)) return fail("a control or format character");
        if (cp != ' ') ink = true;
        // Counts code points, not bytes: twenty characters of three bytes each pass at 60 bytes.
        ++chars;
    }
    if (chars == 0 || !ink) return fail("empty");
    // The reason spells out the number, so it has to change together with kMaxPlayerNameChars.
    if (chars > kMaxPlayerNameChars) return fail("longer than 20 characters");
    return true;
}

void ICloudGames::LoadBoard(const std::string&, BoardPeriod, int, int, BoardCallback done) {
    eng::MainThreadQueue::Post([done = std::move(done)] {
        if (done) done(false, BoardPage{});
    });
}

void ICloudGames::LoadBoardAroundMe(const std::string&, BoardPeriod, int, AroundCallback done) {
    eng::MainThreadQueue::Post([done = std::move(done)] {
        if (done) done(false, BoardPage{}, BoardEntry{});
    });
}

void ICloudGames::SetPlayerName(const std::string&, std::function<void(bool, const std::string&)> done) {
    eng::MainThreadQueue::Post([done = std::move(done)] {
        if (done) done(false, "");
    });
}

}  // namespace platform
