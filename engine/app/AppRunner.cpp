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
#include "engine/platform/Application.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/RenderSystem.h"

namespace fs = std::filesystem;

namespace eng {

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
    Application::ResetQuit();
    Application::SetOpensLinks(!config.headless);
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
    } else if (!config.screenshot.empty()) {
        p.render.OpenHeadless(config.width, config.height);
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
    AudioSystem::Install(config.headless);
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

    if (!config.screenshot.empty() && p.render.isOpen()) {
        p.render.DrawFrame();
        if (!p.render.Screenshot(config.screenshot)) Log::Error("could not write '%s'", config.screenshot.c_str());
    }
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
        if (Application::quitRequested()) _quit = true;
        ++frame;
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
            // Without vsync (software fallback), do not spin faster than the display needs.
            const float spent = std::chrono::duration<float>(Clock::now() - last).count();
            if (spent < 1.0f / 240.0f) SDL_Delay(2);
        }
    }
    return 0;
}

}  // namespace eng
