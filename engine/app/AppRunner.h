#pragma once
#include <functional>
#include <string>

#include "engine/app/AppConfig.h"

namespace eng {

// Owns the run: data folder and settings, random seed, engine systems, the window or the headless
// renderer, and the frame loop.
class AppRunner {
public:
    // `boot` registers the scenes and asks for the first one; it runs once the engine is up.
    // `onFrame` (optional) runs after each frame, e.g. for a trace.
    int Run(const AppConfig& config, const std::function<void()>& boot,
            const std::function<void()>& onFrame = {});

    // Resolves the data folder: the given one (created if needed) or SDL's per-user folder.
    static std::string PrepareDataDir(const std::string& requested);
    static void RequestQuit() { _quit = true; }
    static bool quitRequested() { return _quit; }

private:
    static inline bool _quit = false;
};

}  // namespace eng
