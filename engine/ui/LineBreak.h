#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace eng {

// Breaks a UTF-8 text into lines no wider than `maxWidth`, where a reader expects them: Latin
// scripts between words, Japanese between characters but never before a closing mark or a small
// kana, never after an opening bracket, and rather after 、。！？ than inside a katakana word or
// a kanji and its kana ending. Newlines in the text are kept. The lines come back joined with
// '\n'. `wordSplit` is set when a word wider than the box had to be cut: the caller had better
// draw smaller.
std::string BreakLines(std::string_view text, float maxWidth,
                       const std::function<float(std::string_view)>& width, bool* wordSplit = nullptr);
// The same into `out`, whose capacity is kept: breaking texts again allocates nothing.
void BreakLines(std::string_view text, float maxWidth, const std::function<float(std::string_view)>& width,
                std::string& out, bool* wordSplit = nullptr);

// The code point of the UTF-8 sequence at byte `i` (moved past it); a broken sequence gives
// its bytes one by one.
char32_t DecodeUtf8(std::string_view s, size_t& i);

// True when `line` must not open a line in Japanese (a closing mark, a small kana, the long
// vowel mark).
bool StartsWithClosingMark(std::string_view line);

}  // namespace eng
