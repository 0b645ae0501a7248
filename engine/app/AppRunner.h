#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/AppConfig.h"
#include "engine/input/Input.h"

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
    int Run(const AppConfig& config, const std::function<void()>& boot,
            const std::function<void()>& onFrame = {});

    // Resolves the data folder: the given one (created if needed, unless `create` is false) or
    // SDL's per-user folder. Empty (and a log line) when the given one cannot be a folder.
    static std::string PrepareDataDir(const std::string& requested, bool create = true);
    // The exit status of a run that finds another game using its data folder.
    static constexpr int kFolderInUse = 3;
    // Ends the run after this frame; a non-zero code is the process's exit status.
    static void RequestQuit(int exitCode = 0) {
        _quit = true;
        if (exitCode != 0) _exitCode = exitCode;
    }
    // Stores one KEY=VALUE setting the way the command line's --pref does, with the type the game
    // reads the key with; false (and a log line) when the value does not fit it.
    static bool StorePref(const std::string& key, const std::string& value);
    static bool quitRequested() { return _quit; }
    // Runs once when the run ends, however it ends (last frame, window closed, quit, a stop
    // signal), before the settings are flushed: work queued for later gets its chance to finish.
    static void AtQuit(std::function<void()> fn) { _atQuit = std::move(fn); }
    static const std::string& dataDir() { return _dataDir; }

    // Touches fed by code (bots) or a script; present in every run.
    static ScriptedInputBackend* scriptedInput();
    static RenderSystem* renderer();

  private:
    // The steps of Run, in order; each false (with a line saying why) stops the run.
    bool OpenPicture(const AppConfig& config);
    // 0, or the exit status of a run that cannot keep its settings.
    int OpenSettings(const AppConfig& config);
    // False when a recording was asked for and cannot be written.
    bool InstallSystems(const AppConfig& config);
    bool ConnectInput(const AppConfig& config);
    bool OpenRecorder(const AppConfig& config, uint64_t seed);
    // One turn of the frame loop; false once the run is over.
    bool Frame();
    // In a window: waits out what is left of the display's frame.
    void SleepRestOfDisplayFrame();
    // Saves and closes down after the last frame; the run's exit code.
    int Finish();
    void PumpReplayWindow();
    static inline bool _quit = false;
    static inline int _exitCode = 0;
    static inline std::string _dataDir;
    static inline std::function<void()> _atQuit;
    struct Parts;
    std::unique_ptr<Parts> _parts;
    std::vector<Touch> _pumpScratch;
    static inline AppRunner* _current = nullptr;
};

}  // namespace eng
