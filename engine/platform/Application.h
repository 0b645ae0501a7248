#pragma once
#include <string>

namespace eng {

// What the game asks of the system it runs on.
class Application {
  public:
    // Two-letter ISO 639 code of the player's preferred language ("fr", "ja", …); "en" when the
    // system does not say. SUSHI_LANGUAGE overrides it (tests, screenshots).
    static std::string systemLanguage();
    // Whether the internet can be reached; the stand-ins follow the offline switch.
    static bool internetReachable() { return !_offline; }
    static void SetOffline(bool offline) { _offline = offline; }
    // Opens a web link with the system's browser; only http and https links are opened. Runs
    // without a window (tests, headless) only log the link.
    static bool OpenURL(const std::string& url);
    static void SetOpensLinks(bool open) { _opensLinks = open; }
    // The fixed-DPI factor a phone renders the screen at; desktops draw at the window's own
    // pixels, so here it is only kept.
    static void SetResolutionScale(float factor) { _resolutionScale = factor; }
    static float resolutionScale() { return _resolutionScale; }
    // Ends the run at the end of the frame; in a browser page, which cannot quit, it does nothing.
    static void Quit();
    static bool quitRequested() { return _quit; }
    static void ResetQuit() { _quit = false; }

  private:
    static inline bool _offline = false;
    static inline bool _quit = false;
    static inline bool _opensLinks = false;
    static inline float _resolutionScale = 1.0f;
};

}  // namespace eng
