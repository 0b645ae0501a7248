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
    // Opens a web link with the system's browser; only http and https links are opened.
    static bool OpenURL(const std::string& url);
    static void Quit();
    static bool quitRequested() { return _quit; }
    static void ResetQuit() { _quit = false; }

private:
    static inline bool _offline = false;
    static inline bool _quit = false;
};

}  // namespace eng
