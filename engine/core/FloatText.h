#pragma once
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace eng {

// The fewest digits that read back as exactly `v` (std::to_chars's shortest form). The browser
// build's library has no floating-point to_chars: there the shortest of printf's %.Ng that
// reads back is taken, which is as short, if sometimes written another way ("1e+05").
inline std::string_view ShortestFloat(char (&buf)[32], float v) {
#ifdef __EMSCRIPTEN__
    int n = 0;
    for (int digits = 1; digits <= 9; ++digits) {
        n = std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
        if (std::strtof(buf, nullptr) == v) break;
    }
    return {buf, n > 0 ? static_cast<size_t>(n) : 0};
#else
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return {buf, static_cast<size_t>(r.ptr - buf)};
#endif
}

}  // namespace eng
