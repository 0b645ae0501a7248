#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace eng {

// Base64, the standard alphabet with padding, read strictly: whitespace, a wrong length, data
// after padding or stray bits in the last group give nothing, so no two texts read as one value.
std::string Base64Encode(std::string_view bytes);
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace eng
