#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace server {

// A player's name: 1 to kMaxNameChars characters of valid UTF-8 in any script, none of them a
// control or format character (nor a line or paragraph separator, a surrogate or a
// noncharacter), and not only blanks.
constexpr size_t kMaxNameChars = 20;
bool ValidPlayerName(std::string_view name);

// A saved game's name: a short identifier, so it can never act as a path or break a query.
constexpr size_t kMaxSaveNameBytes = 64;
bool ValidSaveName(std::string_view name);

// Nesting deeper than this is refused before the parser sees the text.
constexpr int kMaxJsonDepth = 8;
// An object parsed from a request body; nothing for malformed, deeply nested or non-object text.
std::optional<nlohmann::json> ParseJsonObject(std::string_view body);

// A decimal count from a query string (digits only, at most `max`); nothing otherwise.
std::optional<int64_t> ParseCount(std::string_view text, int64_t max);

}  // namespace server
