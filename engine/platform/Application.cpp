#include "engine/platform/Application.h"

#include <SDL.h>

#include <cctype>
#include <cstdlib>

#include "engine/core/Log.h"

namespace eng {

std::string Application::systemLanguage() {
    auto shorten = [](const char* code) {
        std::string s;
        // Stops at the first non-letter and after three letters, so "en_US" gives "en". The casts
        // matter because isalpha and tolower are undefined for negative char values.
        for (const char* c = code; *c && std::isalpha(static_cast<unsigned char>(*c)) && s.size() < 3; ++c)
            s += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
        return s;
    };
    if (const char* forced = std::getenv("SUSHI_LANGUAGE"); forced && *forced) return shorten(forced);
    std::string result = "en";
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        if (locales[0].language) result = shorten(locales[0].language);
        SDL_free(locales);
    }
    return result.empty() ? "en" : result;
}

bool Application::OpenURL(const std::string& url) {
    // Links come from configuration, but only web links are handed to the system.
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
        Log::Warning("not opening '%s': only web links are opened", url.c_str());
        return false;
    }
    if (!_opensLinks) {
        Log::Info("link: %s", url.c_str());
        // Counts as success, so callers see the same result as with a browser.
        return true;
    }
    // SDL reports success as 0.
    return SDL_OpenURL(url.c_str()) == 0;
}

void Application::Quit() {
#ifdef __EMSCRIPTEN__
    // A page cannot close itself: stopping its loop would only freeze it.
    Log::Info("a page cannot quit; the game goes on");
#else
    _quit = true;
#endif
}

}  // namespace eng
