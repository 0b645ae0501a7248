#pragma once
#include <string>

namespace eng {

// The fewest decimal digits that read back (as a double, then a float) to the same float; a whole
// number keeps a ".0", so it still reads as a fraction. Written without std::to_chars, which not
// every standard library has for floats (the browser's).
void AppendFloatText(std::string& out, float value);

}  // namespace eng
