#include "engine/core/FloatText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace eng {

void AppendFloatText(std::string& out, float value) {
    if (!std::isfinite(value)) {
        out += "0.0";  // never written by the game; JSON has no word for it
        return;
    }
    char buf[32];
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
        if (static_cast<float>(std::strtod(buf, nullptr)) == value) break;
    }
    out += buf;
    if (std::strpbrk(buf, ".e") == nullptr) out += ".0";
}

}  // namespace eng
