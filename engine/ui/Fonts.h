#pragma once
#include <cstdint>
#include <string>

typedef struct _TTF_Font TTF_Font;

namespace eng {

// The game's one typeface, with Latin and Japanese glyphs: a configured file, or found through
// fontconfig (VL Gothic, else M+, else any font that has Japanese). Opened per pixel size on
// first use and kept.
class Fonts {
  public:
    // A font file to use instead of asking fontconfig; empty goes back to asking.
    static void SetPath(std::string path);
    // The file in use; empty when none could be found (texts then draw nothing).
    static const std::string& path();
    static TTF_Font* Get(int pixelSize);
    // Changes whenever the font file does, so cached texts know to render again.
    static uint32_t generation();
    static void CloseAll();
};

}  // namespace eng
