#include "engine/app/AppRunner.h"

#include <SDL.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <random>

#include "engine/anim/AnimationSystem.h"
#include "engine/app/AppLifecycle.h"
#include "engine/assets/Assets.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInputBackend.h"
#include "engine/input/SdlInputBackend.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/RenderSystem.h"

namespace fs = std::filesystem;

namespace eng {

namespace {
// Taken while the program loads, before main: the start that the first picture is timed from.
const std::chrono::steady_clock::time_point g_processStart = std::chrono::steady_clock::now();

double MillisSinceStart() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_processStart).count();
}
}  // namespace

struct AppRunner::Parts {
    ScriptedInputBackend scripted;
    std::unique_ptr<SdlInputBackend> sdl;
    RenderSystem render;
    bool renderRegistered = false;
};

// Real fingers and the script (or a bot) both reach the game in one frame.
class MergedInput final : public IInputBackend {
public:
    IInputBackend* first = nullptr;
    IInputBackend* second = nullptr;
    void Poll(std::vector<Touch>& out, bool& back) override {
        bool b1 = false, b2 = false;
        if (first) first->Poll(out, b1);
        if (second) {
            _scratch.clear();
            second->Poll(_scratch, b2);
            out.insert(out.end(), _scratch.begin(), _scratch.end());
        }
        back = b1 || b2;
    }

private:
    std::vector<Touch> _scratch;
};

void AppRunner::StorePref(const std::string& key, const std::string& value) {
    // A whole number is stored as an integer, a number with a point as a float, anything else
    // as a string.
    char* end = nullptr;
    errno = 0;
    const long asInt = std::strtol(value.c_str(), &end, 10);
    if (!value.empty() && *end == '\0' && errno == 0 && asInt >= INT32_MIN && asInt <= INT32_MAX) {
        PlayerPrefs::SetInt(key, static_cast<int>(asInt));
        return;
    }
    const float asFloat = std::strtof(value.c_str(), &end);
    if (!value.empty() && *end == '\0' && value.find('.') != std::string::npos) {
        PlayerPrefs::SetFloat(key, asFloat);
        return;
    }
    PlayerPrefs::SetString(key, value);
}

AppRunner::AppRunner() : _parts(std::make_unique<Parts>()) {}
AppRunner::~AppRunner() = default;

ScriptedInputBackend* AppRunner::scriptedInput() { return _current ? &_current->_parts->scripted : nullptr; }
RenderSystem* AppRunner::renderer() { return _current ? &_current->_parts->render : nullptr; }

std::string AppRunner::PrepareDataDir(const std::string& requested) {
    if (!requested.empty()) {
        std::error_code ec;
        fs::create_directories(requested, ec);
        if (ec) {
            Log::Error("cannot create data folder '%s': %s", requested.c_str(), ec.message().c_str());
            return {};
        }
        return requested;
    }
    char* pref = SDL_GetPrefPath("SushiCounter", "SushiCounter");
    if (!pref) {
        Log::Warning("no per-user data folder (%s); settings stay in memory", SDL_GetError());
        return {};
    }
    std::string dir = pref;
    SDL_free(pref);
    if (!dir.empty() && dir.back() == '/') dir.pop_back();
    return dir;
}

int AppRunner::Run(const AppConfig& config, const std::function<void()>& boot, const std::function<void()>& onFrame) {
    _quit = false;
    _current = this;
    Parts& p = *_parts;
    if (!config.headless) {
        SdlInputBackend::DisableTouchMouseEmulation();
        if (!p.render.OpenWindow(config.width, config.height)) {
            std::fprintf(stderr,
                         "Sushi Counter could not open a window (is there a display? DISPLAY=%s). "
                         "Run with --headless to play without one.\n",
                         SDL_getenv("DISPLAY") ? SDL_getenv("DISPLAY") : "");
            _current = nullptr;
            return 2;
        }
        p.render.drawEveryFrame = true;
        if (config.verbose) Log::Info("window open %.1f ms after start", MillisSinceStart());
    } else if (!config.screenshot.empty() || config.drawAll) {
        p.render.OpenHeadless(config.width, config.height);
        // Every frame drawn, so drawing can be timed from outside; else only the screenshot's.
        p.render.drawEveryFrame = config.drawAll;
    }

    _dataDir = PrepareDataDir(config.dataDir);
    if (!_dataDir.empty()) PlayerPrefs::Open(_dataDir + "/prefs.txt");
    for (const auto& [key, value] : config.prefs) StorePref(key, value);
    Random::InitState(config.seedGiven ? config.seed : std::random_device{}());
    Assets::SetRoots(config.assetRoots);

    Engine::Reset();
    InputSystem::Install();
    PhysicsWorld::Install();
    AnimationSystem::Install();
    // A window opens the sound device after its first picture: the start does not wait for it.
    AudioSystem::Install(true);
    if (p.render.isOpen()) World::Get().AddSystem(&p.render);

    MergedInput merged;
    if (!config.inputScript.empty() && !p.scripted.LoadFile(config.inputScript)) {
        std::fprintf(stderr, "cannot read the touch script '%s'\n", config.inputScript.c_str());
        _current = nullptr;
        return 2;
    }
    if (!config.headless) {
        p.sdl = std::make_unique<SdlInputBackend>();
        merged.first = p.sdl.get();
    }
    merged.second = &p.scripted;
    Input::SetBackend(&merged);

    boot();
    SceneManager::ApplyPendingLoad();
    const int code = Loop(config, onFrame);

    // Screenshot draws the last state once, itself.
    if (!config.screenshot.empty() && p.render.isOpen() &&
        !p.render.Screenshot(config.screenshot))
        Log::Error("could not write '%s'", config.screenshot.c_str());
    if (PlayerPrefs::dirty()) PlayerPrefs::Save();
    Engine::Reset();
    AudioSystem::Shutdown();
    Input::SetBackend(nullptr);
    AppLifecycle::Reset();
    p.render.Close();
    _current = nullptr;
    return code;
}

int AppRunner::Loop(const AppConfig& config, const std::function<void()>& onFrame) {
    Parts& p = *_parts;
    int64_t frame = 0;
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    bool skipAwayTime = false;
    bool startReported = false, audioOpened = false;
    while (!_quit && (config.frames < 0 || frame < config.frames)) {
        float dt = config.step;
        if (!config.headless) {
            const auto now = Clock::now();
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
            // Time spent away (suspended, unfocused) is not fed to the clocks.
            if (skipAwayTime) {
                dt = config.step;
                skipAwayTime = false;
            }
        }
        Engine::Step(dt);
        if (onFrame) onFrame();
        ++frame;
        if (config.verbose && frame == 1 && p.render.framesDrawn() > 0)
            Log::Info("first frame %s %.1f ms after start", config.headless ? "drawn" : "presented",
                      MillisSinceStart());
        if (!startReported && p.render.framesWithContent() > 0) {
            startReported = true;
            if (config.verbose)
                Log::Info("first frame with content (a sprite or a text) %s %.1f ms after start (frame %lld)",
                          config.headless ? "drawn" : "presented", MillisSinceStart(), static_cast<long long>(frame));
        }
        if (!config.headless && !audioOpened) {
            audioOpened = true;
            AudioSystem::OpenDevice();
            last = Clock::now();  // the device's opening is not game time
        }
        if (p.sdl) {
            const AppEvents& ev = p.sdl->appEvents();
            if (ev.quitRequested) _quit = true;
            if (ev.focusLost || ev.didEnterBackground) {
                AppLifecycle::Notify(true);
                AudioSystem::PauseAll(true);
                if (PlayerPrefs::dirty()) PlayerPrefs::Save();
            }
            if (ev.focusGained || ev.didEnterForeground) {
                AppLifecycle::Notify(false);
                AudioSystem::PauseAll(false);
                skipAwayTime = true;
            }
            // Never faster than the display shows: without vsync (or where it is not kept, as on a
            // virtual display) the rest of the display's frame is slept away.
            const double period = 1.0 / p.render.refreshRate();
            const double spent = std::chrono::duration<double>(Clock::now() - last).count();
            if (spent < period - 0.0005) {
                const auto wake = last + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period));
                while (Clock::now() + std::chrono::milliseconds(1) < wake) SDL_Delay(1);
            }
        }
    }
    return 0;
}

}  // namespace eng
