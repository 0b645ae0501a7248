#pragma once
#include <cstdint>
#include <string>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace eng {

// The game's one typeface, with Latin and Japanese glyphs: a configured file, or found through
// fontconfig (VL Gothic, else M+, else any font that has Japanese). Opened once on first use
// and kept; each Get sets it to the size asked for, so a face is only good until the next Get.
class Fonts {
  public:
    // A font file to use instead of asking fontconfig; empty goes back to asking.
    static void SetPath(std::string path);
    // The file in use; empty when none could be found (texts then draw nothing).
    static const std::string& path();
    // Starts looking the font up on another thread (fontconfig takes a while), so the first
    // text does not wait for it in a frame.
    static void ResolveAhead();
    // False while that lookup is still under way (asking for a font then waits for it).
    static bool Ready();
    static TTF_Font* Get(int pixelSize);
    // Changes whenever the font file does, so cached texts know to render again.
    static uint32_t generation();
    static void CloseAll();

    // Faces for the glyphs the game's own lacks (names typed in any script), tried in order:
    // Debian's Noto faces unless set. A missing file is skipped.
    static void SetFallbackPaths(std::vector<std::string> paths);
    static const std::vector<std::string>& fallbackPaths();
    // The first fallback face that has `cp`, at that size; null when none has it.
    static TTF_Font* FallbackFor(char32_t cp, int pixelSize);
};

}  // namespace eng
