#include "engine/app/AppRunner.h"

#include <SDL.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <random>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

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

struct AppRunner::Parts {
    ScriptedInputBackend scripted;
    std::unique_ptr<SdlInputBackend> sdl;
    RenderSystem render;
    bool renderRegistered = false;
    MergedInput merged;
    // The frame loop's state, kept here because in the browser the loop is a callback per frame.
    AppConfig config;
    std::function<void()> onFrame;
    int64_t frame = 0;
    std::chrono::steady_clock::time_point last;
    bool skipAwayTime = false;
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

    MergedInput& merged = p.merged;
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
    p.config = config;
    p.onFrame = onFrame;
    p.frame = 0;
    p.last = std::chrono::steady_clock::now();
    p.skipAwayTime = false;
#ifdef __EMSCRIPTEN__
    // The browser draws only when a frame hands control back, so the loop becomes its callback.
    // This does not return: main's objects stay alive for the callbacks.
    emscripten_set_main_loop_arg(
        [](void* self) {
            auto* r = static_cast<AppRunner*>(self);
            if (!r->Frame()) {
                emscripten_cancel_main_loop();
                r->Finish();
                return;
            }
            if (r->_parts->frame == 1) EM_ASM(if (Module.onFirstFrame) Module.onFirstFrame(););
        },
        this, 0, 1);
    return 0;
#else
    while (Frame()) {
    }
    Finish();
    return 0;
#endif
}

void AppRunner::Finish() {
    Parts& p = *_parts;
    const AppConfig& config = p.config;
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
}

bool AppRunner::Frame() {
    Parts& p = *_parts;
    const AppConfig& config = p.config;
    if (_quit || (config.frames >= 0 && p.frame >= config.frames)) return false;
    using Clock = std::chrono::steady_clock;
    float dt = config.step;
    if (!config.headless) {
        const auto now = Clock::now();
        dt = std::chrono::duration<float>(now - p.last).count();
        p.last = now;
        // Time spent away (suspended, unfocused) is not fed to the clocks.
        if (p.skipAwayTime) {
            dt = config.step;
            p.skipAwayTime = false;
        }
    }
    Engine::Step(dt);
    if (p.onFrame) p.onFrame();
    ++p.frame;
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
            p.skipAwayTime = true;
        }
#ifndef __EMSCRIPTEN__
        // Without vsync (software fallback), do not spin faster than the display needs.
        const float spent = std::chrono::duration<float>(Clock::now() - p.last).count();
        if (spent < 1.0f / 240.0f) SDL_Delay(2);
#endif
    }
    return true;
}

}  // namespace eng
