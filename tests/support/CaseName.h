#pragma once
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

namespace test {

// A parameterised case's name from a short description, as gtest accepts it (letters, digits,
// underscores): "close button" -> "CloseButton", "in 1.5 out -2" -> "In1_5OutMinus2".
inline std::string CaseName(std::string_view text) {
    std::string out;
    bool wordStart = true;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool digitNext = i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]));
        if (std::isalnum(c)) {
            out += wordStart ? static_cast<char>(std::toupper(c)) : static_cast<char>(c);
            wordStart = false;
        } else if (c == '-' && digitNext) {
            out += "Minus";
            wordStart = false;
        } else if (c == '.' && digitNext && !out.empty() &&
                   std::isdigit(static_cast<unsigned char>(out.back()))) {
            out += '_';
        } else {
            wordStart = true;
        }
    }
    return out.empty() ? "Case" : out;
}

// A number as a case name shows it: 0.5 -> "0.5", 1.0 -> "1" (CaseName turns the point into '_').
inline std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

}  // namespace test
