#include "engine/app/AppRunner.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/anim/AnimationSystem.h"
#include "engine/app/ProcessGuards.h"
#include "engine/app/Replay.h"
#include "engine/assets/Assets.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/AppLifecycle.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInputBackend.h"
#include "engine/input/SdlInputBackend.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Application.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Fonts.h"

namespace fs = std::filesystem;

namespace eng {

namespace {
// SDL_image does not report a write that failed on close (a full disk): a PNG is whole only when
// it ends with its IEND chunk.
bool PngIsWhole(const std::string& path) {
    static constexpr unsigned char kIend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char tail[12] = {};
    const bool ok = std::fseek(f, -12, SEEK_END) == 0 && std::fread(tail, 1, 12, f) == 12 &&
                    std::memcmp(tail, kIend, 12) == 0;
    std::fclose(f);
    return ok;
}

// A window's real step is a whole number of these (a game's replay writes them as such).
constexpr double kStepTick = 1.0e-4;
// A window replay waits out a frame in slices of at most this, hearing the window between them.
constexpr double kReplayWaitSliceMs = 10.0;

// Taken while the program loads, before main: the start that the first picture is timed from.
const std::chrono::steady_clock::time_point g_processStart = std::chrono::steady_clock::now();

double MillisSinceStart() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_processStart)
        .count();
}
}  // namespace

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
    void PollApp(AppSignals& out) override {
        if (first) first->PollApp(out);
        if (second) second->PollApp(out);
    }

  private:
    std::vector<Touch> _scratch;
};

#ifdef __EMSCRIPTEN__
// Frames run so far: the page tells a still-running game from a stopped one by it.
int64_t g_pageFrames = 0;
extern "C" EMSCRIPTEN_KEEPALIVE double sushi_frames() {
    return static_cast<double>(g_pageFrames);
}

EM_JS(void, PageGameEnded, (int code), {
    if (Module.onGameEnded) Module.onGameEnded(code);
});

EM_JS(void, PageTouch, (int id, int phase, float x, float y), {
    if (Module.sushiTouch) Module.sushiTouch(id, phase, x, y);
});

// In the browser the bot's (or a touch script's) touches are played as touch events on the
// page's canvas, so they reach the game the way a finger does: through the browser and SDL.
class PageTouchRelay final : public IInputBackend {
  public:
    IInputBackend* inner = nullptr;
    void Poll(std::vector<Touch>& /*out*/, bool& back) override {
        _scratch.clear();
        inner->Poll(_scratch, back);
        for (const Touch& t : _scratch) {
            if (t.phase == TouchPhase::Stationary) continue;
            const int phase = t.phase == TouchPhase::Began   ? 0
                              : t.phase == TouchPhase::Moved ? 1
                              : t.phase == TouchPhase::Ended ? 2
                                                             : 3;
            PageTouch(t.fingerId, phase, t.position.x, t.position.y);
        }
    }
    void PollApp(AppSignals& out) override { inner->PollApp(out); }

  private:
    std::vector<Touch> _scratch;
};
#endif

struct AppRunner::Parts {
    FolderLock lock;
    ScriptedInputBackend scripted;
    std::unique_ptr<ReplayInputBackend> replayInput;
    RecordingInputBackend recording;
    ReplayWriter recorder;
    std::unique_ptr<SdlInputBackend> sdl;
    RenderSystem render;
    bool renderRegistered = false;
    MergedInput merged;
#ifdef __EMSCRIPTEN__
    PageTouchRelay relay;
#endif
    // The frame loop's state, kept here because in the browser the loop is a callback per frame.
    AppConfig config;
    std::function<void()> onFrame;
    std::optional<StopSignals> stop;
    const std::vector<ReplayFrame>* replay = nullptr;
    int64_t frames = -1;
    int64_t frame = 0;
    std::chrono::steady_clock::time_point last;
    bool startReported = false;
    bool audioOpened = false;
    double stepCarry = 0.0;
    bool replayQuit = false;  // the window was closed while a replay played
};

// Keeps a replay's window answering; its touches are not the game's.
void AppRunner::PumpReplayWindow() {
    Parts& p = *_parts;
    if (!p.sdl) return;
    _pumpScratch.clear();
    bool ignored = false;
    p.sdl->Poll(_pumpScratch, ignored);
    if (p.sdl->appEvents().quitRequested) p.replayQuit = true;
}

bool AppRunner::StorePref(const std::string& key, const std::string& value) {
    PlayerPrefs::Value v;
    std::string why;
    if (!PlayerPrefs::FromText(key, value, v, why)) {
        Log::Error("--pref %s", why.c_str());
        return false;
    }
    PlayerPrefs::Set(key, v);
    return true;
}

AppRunner::AppRunner() : _parts(std::make_unique<Parts>()) {}
AppRunner::~AppRunner() = default;

ScriptedInputBackend* AppRunner::scriptedInput() {
    return _current ? &_current->_parts->scripted : nullptr;
}
RenderSystem* AppRunner::renderer() {
    return _current ? &_current->_parts->render : nullptr;
}

std::string AppRunner::PrepareDataDir(const std::string& requested, bool create) {
    if (!requested.empty()) {
        if (!create) return requested;
        std::error_code ec;
        fs::create_directories(requested, ec);
        if (ec || !fs::is_directory(requested, ec)) {
            Log::Error("cannot use '%s' as the data folder: %s", requested.c_str(),
                       ec ? ec.message().c_str() : "it is not a folder");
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

bool AppRunner::OpenPicture(const AppConfig& config) {
    Parts& p = *_parts;
    // From the start: a signal that comes while the run is being set up still ends it cleanly.
    p.stop.emplace();
    if (!config.headless) {
        SdlInputBackend::DisableTouchMouseEmulation();
        if (!p.render.OpenWindow(config.width, config.height)) {
            std::fprintf(stderr,
                         "Sushi Counter could not open a window (is there a display? DISPLAY=%s). "
                         "Run with --headless to play without one.\n",
                         SDL_getenv("DISPLAY") ? SDL_getenv("DISPLAY") : "");
            return false;
        }
        p.render.drawEveryFrame = true;
        p.render.holdLoads = true;
        Fonts::ResolveAhead();
        if (config.verbose) Log::Info("window open %.1f ms after start", MillisSinceStart());
    } else if (!config.screenshot.empty() || config.drawAll) {
        p.render.OpenHeadless(config.width, config.height);
        // Every frame drawn, so drawing can be timed from outside; else only the screenshot's.
        p.render.drawEveryFrame = config.drawAll;
    } else {
        // Nothing drawn, but the camera sees the picture a screenshot would have: script pixels
        // and the visible world are the same with or without one.
        Camera::main().pixelWidth = config.width;
        Camera::main().pixelHeight = config.height;
    }
    return true;
}

int AppRunner::OpenSettings(const AppConfig& config) {
    // A replay plays with its recorded settings, in memory: the player's own stay untouched.
    _dataDir = config.replay ? std::string() : PrepareDataDir(config.dataDir);
    if (!config.replay && !config.dataDir.empty() && _dataDir.empty()) return 2;  // said why
    if (!_dataDir.empty()) {
        // One game at a time on a data folder: a second copy would save settings and bests over
        // the first's.
        std::string holder;
        if (!_parts->lock.Take(_dataDir, holder)) {
            std::fprintf(stderr,
                         "Sushi Counter is already running on the data folder '%s'%s; close it first\n",
                         _dataDir.c_str(), holder.c_str());
            return kFolderInUse;
        }
        PlayerPrefs::Open(_dataDir + "/prefs.txt");
    }
    if (config.replay)
        for (const auto& [key, value] : config.replay->header().prefs) PlayerPrefs::Set(key, value);
    for (const auto& [key, value] : config.prefs)
        if (!StorePref(key, value)) return 2;
    return 0;
}

bool AppRunner::InstallSystems(const AppConfig& config) {
    Engine::Reset();
    InputSystem::Install();
    AppLifecycle::Install();
    // A frame far longer than a frame is time away (a stalled process, a suspended laptop); a
    // headless run's own fixed step never is.
    Time::SetAwayAfter(std::max(Time::kAwayFrame, config.headless ? config.step : 0.0f));
    AppLifecycle::Add([](bool away) {
        if (away && PlayerPrefs::dirty()) PlayerPrefs::Save();
    });
    PhysicsWorld::Install();
    AnimationSystem::Install();
    // A window opens the sound device after its first picture: the start does not wait for it.
    if (config.headless && !config.audioOut.empty()) {
        if (!AudioSystem::InstallRecorder(config.audioOut, config.audioStems)) return false;  // said why
    } else {
        AudioSystem::Install(true);
    }
    if (_parts->render.isOpen()) World::Get().AddSystem(&_parts->render);
    return true;
}

bool AppRunner::ConnectInput(const AppConfig& config) {
    Parts& p = *_parts;
    MergedInput& merged = p.merged;
    merged.first = nullptr;
    if (!config.inputScript.empty() && !p.scripted.LoadFile(config.inputScript)) {
        std::fprintf(stderr, "cannot read the touch script '%s'\n", config.inputScript.c_str());
        return false;
    }
    if (!config.headless) {
        p.sdl = std::make_unique<SdlInputBackend>();
        merged.first = p.sdl.get();
    }
    merged.second = &p.scripted;
#ifdef __EMSCRIPTEN__
    p.relay.inner = &p.scripted;
    merged.second = &p.relay;
#endif
    Input::SetBackend(&merged);
    if (config.replay) {
        // Only the recorded input reaches the game; the window's events are still pumped.
        p.replayInput = std::make_unique<ReplayInputBackend>(config.replay->frames());
        merged.first = nullptr;
        merged.second = p.replayInput.get();
    }
    return true;
}

bool AppRunner::OpenRecorder(const AppConfig& config, uint64_t seed) {
    Parts& p = *_parts;
    if (!config.record.empty()) {
        ReplayHeader h;
        h.build = ReplayBuildId();
        h.seed = seed;
        h.step = config.step;
        h.width = config.width;
        h.height = config.height;
        h.options = config.recordOptions;
        h.prefs = PlayerPrefs::values();
        if (!p.recorder.Open(config.record, h)) return false;
        p.recording.inner = &p.merged;
        Input::SetBackend(&p.recording);
    }
    return true;
}

int AppRunner::Run(const AppConfig& config, const std::function<void()>& boot,
                   const std::function<void()>& onFrame) {
    _quit = false;
    _exitCode = 0;
    Application::ResetQuit();
    Application::SetOpensLinks(!config.headless);
    _current = this;
    Parts& p = *_parts;
    if (!OpenPicture(config)) {
        _current = nullptr;
        return 2;
    }
    if (const int code = OpenSettings(config)) {
        PlayerPrefs::Close();
        p.render.Close();
        _current = nullptr;
        return code;
    }
    const uint64_t seed = config.replay      ? config.replay->header().seed
                          : config.seedGiven ? config.seed
                                             : std::random_device{}();
    Random::InitState(seed);
    Assets::SetRoots(config.assetRoots);
    if (!InstallSystems(config)) {
        AudioSystem::Shutdown();
        PlayerPrefs::Close();
        p.render.Close();
        _current = nullptr;
        return 2;
    }
    if (!ConnectInput(config)) {
        _current = nullptr;
        return 2;
    }
    if (!OpenRecorder(config, seed)) {
        PlayerPrefs::Close();
        p.render.Close();
        _current = nullptr;
        return 2;
    }

    boot();
    SceneManager::ApplyPendingLoad();
    p.config = config;
    p.onFrame = onFrame;
    p.replay = config.replay ? &config.replay->frames() : nullptr;
    p.frames = p.replay ? static_cast<int64_t>(p.replay->size()) : config.frames;
    p.frame = 0;
    p.last = std::chrono::steady_clock::now();
    p.startReported = p.audioOpened = false;
    p.stepCarry = 0.0;
    p.replayQuit = false;
#ifdef __EMSCRIPTEN__
    // The browser draws only when a frame hands control back, so the loop becomes its callback.
    // This does not return: main's objects stay alive for the callbacks.
    emscripten_set_main_loop_arg(
        [](void* self) {
            auto* r = static_cast<AppRunner*>(self);
            if (!r->Frame()) {
                emscripten_cancel_main_loop();
                const int code = r->Finish();
                // The page says so and offers a reload: a stopped loop alone is a frozen picture.
                PageGameEnded(code);
                return;
            }
            g_pageFrames = r->_parts->frame;
            if (r->_parts->frame == 1) EM_ASM(if (Module.onFirstFrame) Module.onFirstFrame(););
        },
        this, 0, 1);
    return 0;
#else
    while (Frame()) {
    }
    return Finish();
#endif
}

int AppRunner::Finish() {
    Parts& p = *_parts;
    const AppConfig& config = p.config;
    int code = _exitCode;

    // Screenshot draws the last state once, itself.
    if (!config.screenshot.empty() && p.render.isOpen()) {
        if (!p.render.Screenshot(config.screenshot) || !PngIsWhole(config.screenshot)) {
            Log::Error("could not write the screenshot '%s' (is the disk full?)", config.screenshot.c_str());
            std::error_code ec;
            if (fs::is_regular_file(config.screenshot, ec)) fs::remove(config.screenshot, ec);
            if (code == 0) code = 1;
        }
    }
    if (_atQuit) _atQuit();
    if (PlayerPrefs::dirty()) PlayerPrefs::Save();
    if (!p.recorder.Close() && code == 0) code = 1;
    Engine::Reset();
    if (!AudioSystem::Shutdown() && !config.audioOut.empty()) {
        Log::Error("could not write the recording '%s' (is the disk full?)", config.audioOut.c_str());
        // Not left behind with a header that claims what it does not hold.
        std::error_code ec;
        if (fs::is_regular_file(config.audioOut, ec)) fs::remove(config.audioOut, ec);
        if (code == 0) code = 1;
    }
    Input::SetBackend(nullptr);
    AppLifecycle::Reset();
    Fonts::CloseAll();  // the last frame may have opened sizes of its own
    p.render.Close();
    p.onFrame = nullptr;
    // Caught until here: a second signal does not cut the shutdown short.
    p.stop.reset();
    p.lock.Release();
    _current = nullptr;
    return code;
}

bool AppRunner::Frame() {
    Parts& p = *_parts;
    const AppConfig& config = p.config;
    const std::vector<ReplayFrame>* replay = p.replay;
    int64_t& frame = p.frame;
    auto& last = p.last;
    if (_quit || StopSignals::Received() || (p.frames >= 0 && frame >= p.frames)) return false;
    using Clock = std::chrono::steady_clock;
    if (p.render.holding()) {
        // A load's hold: the last picture stays, the game does not step, and the time is not
        // the game's (the next step's starts with this frame).
        last = Clock::now();
        p.render.HoldFrame();
        if (replay) PumpReplayWindow();
#ifndef __EMSCRIPTEN__
        if (p.sdl) SleepRestOfDisplayFrame();
#endif
        return true;
    }
    float dt = config.step;
    if (replay) {
        const ReplayFrame& f = (*replay)[static_cast<size_t>(frame)];
        dt = f.dt;
        if (!config.headless) {  // in a window, at the recorded pace
            // A frame longer than a stall is time away to the game: waiting it out would show
            // nothing. The wait goes in short slices that keep the window and the signals heard.
            const auto until = last + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(std::min(f.dt, Time::kAwayFrame)));
            while (Clock::now() < until && !StopSignals::Received() && !p.replayQuit) {
                const auto left = std::chrono::duration<double, std::milli>(until - Clock::now()).count();
                SDL_Delay(static_cast<Uint32>(std::clamp(left, 1.0, kReplayWaitSliceMs)));
                PumpReplayWindow();
            }
            last = Clock::now();
        }
    } else if (!config.headless) {
        // Measured in whole ticks, the rest carried to the next frame: a replay of the game
        // then writes its steps in a few digits, and no time is lost.
        const auto now = Clock::now();
        const double elapsed = std::chrono::duration<double>(now - last).count() + p.stepCarry;
        const double ticks = std::floor(elapsed / kStepTick);
        dt = static_cast<float>(ticks * kStepTick);
        p.stepCarry = elapsed - ticks * kStepTick;
        last = now;
    }
    if (replay) PumpReplayWindow();
    p.recording.last = {};
    Engine::Step(dt);
    if (p.onFrame) p.onFrame();
    if (Application::quitRequested()) _quit = true;
    ++frame;
    // Leaving and coming back were heard in the frame's input poll (AppLifecycle), and the
    // recording back end kept them with the frame's touches.
    ReplayFrame& rec = p.recording.last;
    rec.dt = dt;
    if (replay) {
        if ((*replay)[static_cast<size_t>(frame - 1)].quit) _quit = true;
        if (p.replayQuit) _quit = true;  // closing the window stops the replay
    } else if (p.sdl) {
        rec.quit = p.sdl->appEvents().quitRequested;
        if (rec.quit) _quit = true;
    }
    p.recorder.Frame(rec);
    if (config.verbose && frame == 1 && p.render.framesDrawn() > 0)
        Log::Info("first frame %s %.1f ms after start", config.headless ? "drawn" : "presented",
                  MillisSinceStart());
    if (!p.startReported && p.render.framesWithContent() > 0) {
        p.startReported = true;
        if (config.verbose)
            Log::Info("first frame with content (a sprite or a text) %s %.1f ms after start (frame %lld)",
                      config.headless ? "drawn" : "presented", MillisSinceStart(),
                      static_cast<long long>(frame));
    }
    if (!config.headless && !p.audioOpened) {
        p.audioOpened = true;
        AudioSystem::OpenDevice();
        last = Clock::now();  // the device's opening is not game time
    }
#ifndef __EMSCRIPTEN__
    // The browser paces its frame callbacks to the display itself.
    if (p.sdl) SleepRestOfDisplayFrame();
#endif
    return true;
}

void AppRunner::SleepRestOfDisplayFrame() {
    using Clock = std::chrono::steady_clock;
    Parts& p = *_parts;
    // Never faster than the display shows: without vsync (or where it is not kept, as on a
    // virtual display) the rest of the display's frame is slept away.
    const double period = 1.0 / p.render.refreshRate();
    const double spent = std::chrono::duration<double>(Clock::now() - p.last).count();
    if (spent < period - 0.0005) {
        const auto wake =
            p.last + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period));
        // Most of it in one sleep, the last millisecond or two a millisecond at a time: each
        // wake costs the process a little.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now()).count();
        if (left > 2) SDL_Delay(static_cast<Uint32>(left - 2));
        while (Clock::now() + std::chrono::milliseconds(1) < wake) SDL_Delay(1);
    }
}

}  // namespace eng
