#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/app/AppConfig.h"

namespace eng {

class ScriptedInputBackend;
class RenderSystem;

// Owns the run: data folder and settings, random seed, engine systems, the window or the headless
// renderer, and the frame loop.
class AppRunner {
public:
    AppRunner();
    ~AppRunner();
    // `boot` registers the scenes and asks for the first one; it runs once the engine is up.
    // `onFrame` (optional) runs after each frame, e.g. for a trace. Returns the exit code.
    int Run(const AppConfig& config, const std::function<void()>& boot, const std::function<void()>& onFrame = {});

    // Resolves the data folder: the given one (created if needed) or SDL's per-user folder.
    static std::string PrepareDataDir(const std::string& requested);
    static void RequestQuit() { _quit = true; }
    // Stores one KEY=VALUE setting the way the command line's --pref does.
    static void StorePref(const std::string& key, const std::string& value);
    static bool quitRequested() { return _quit; }
    static const std::string& dataDir() { return _dataDir; }

    // Touches fed by code (bots) or a script; present in every run.
    static ScriptedInputBackend* scriptedInput();
    static RenderSystem* renderer();

private:
    // One turn of the frame loop; false once the run is over.
    bool Frame();
    // Saves and closes down after the last frame.
    void Finish();
    static inline bool _quit = false;
    static inline std::string _dataDir;
    struct Parts;
    std::unique_ptr<Parts> _parts;
    static inline AppRunner* _current = nullptr;
};

}  // namespace eng
