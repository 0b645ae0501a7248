#pragma once
#include <string>
#include <string_view>

namespace eng {

// One line of text (a player's name) in the order its glyphs are drawn, left to right: Arabic
// letters in the forms that join them, right-to-left runs (Arabic, Hebrew) turned round, numbers
// and left-to-right words inside them kept as they read. The game's texts draw a glyph at a
// time, so this stands in for shaping where a name may be in any script. Invalid UTF-8 comes back
// as it was.
std::string VisualLine(std::string_view logical);

}  // namespace eng
