/*
 * Proves a replay by playing its recorded steps and input through the real game, headless, and
 * comparing the result with the one it claims. VerifyGameReplay reads the text, checks the build,
 * and hands the data to Play, which sets up the engine with StartWorld, steps it until the game
 * begins, and then feeds it one recorded frame at a time through ReplayInput. The engine, settings
 * and recorder are global to the process, so one proof runs at a time, and StopWorld has to follow
 * each Play before another may start.
 */
#include "verify/VerifyGameReplay.h"

#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "content/Build.h"
#include "content/Content.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/input/AppLifecycle.h"
#include "engine/assets/Assets.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Application.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "game/core/EventManager.h"
#include "game/core/Settings.h"
#include "game/frontend/SceneFadeTransition.h"
#include "game/persistence/CloudVariables.h"
#include "game/replay/GameRecorder.h"
#include "game/replay/GameReplayText.h"
#include "platform/CloudGames.h"
#include "platform/LocalRewardedVideo.h"
#include "platform/RewardedVideo.h"

namespace verify {

namespace {

constexpr const char* kStartScene = "VerifyStart";
constexpr const char* kGameScene = "SampleScene";
// The cover before the load needs only to end; it is not part of the game.
constexpr float kStartFadeIn = 1000.0f;
// With the step below this allows ten seconds of engine time for the start scene and its cover to
// lead into the game; after that the replay is refused instead of waiting forever.
constexpr int kMaxLeadFrames = 600;
constexpr float kLeadStep = 1.0f / 60.0f;

// Holds the folders in a function's static, so they exist at the first use from anywhere. A change
// through SetAssetRoots takes effect when the next StartWorld reads them.
std::vector<std::string>& Roots() {
    static std::vector<std::string> roots = {SUSHI_ASSET_DIR, SUSHI_GENERATED_ASSET_DIR};
    return roots;
}

// No cloud while a game is proved: a bill's best goes nowhere. Every call fails, later.
class NoCloud final : public platform::ICloudGames {
  public:
    void Activate(const platform::CloudGamesConfig&) override {}
    bool IsAuthenticated() const override { return false; }
    std::string LocalUserId() const override { return {}; }
    // The callback is moved into a queued task, so the caller has returned before it hears of the
    // failure. An empty callback queues nothing.
    void Authenticate(std::function<void(bool)> done) override {
        if (done) eng::MainThreadQueue::Post([done = std::move(done)] { done(false); });
    }
    void ShowLeaderboardUI() override {}
    void ReportScore(int64_t, const std::string&, std::function<void(bool)> done) override {
        if (done) eng::MainThreadQueue::Post([done = std::move(done)] { done(false); });
    }
    void OpenWithManualConflictResolution(const std::string&, platform::DataSource, bool,
                                          platform::ConflictCallback, platform::OpenCallback done) override {
        if (done)
            eng::MainThreadQueue::Post(
                [done = std::move(done)] { done(platform::SavedGameRequestStatus::InternalError, nullptr); });
    }
    void ReadBinaryData(const platform::SavedGameHandle&, platform::ReadCallback done) override {
        if (done)
            eng::MainThreadQueue::Post(
                [done = std::move(done)] { done(platform::SavedGameRequestStatus::InternalError, {}); });
    }
    void CommitUpdate(const platform::SavedGameHandle&, const platform::SavedGameMetadataUpdate&,
                      std::vector<uint8_t>, platform::OpenCallback done) override {
        if (done)
            eng::MainThreadQueue::Post(
                [done = std::move(done)] { done(platform::SavedGameRequestStatus::InternalError, nullptr); });
    }
};

// The recorded input, frame by frame of the game.
class ReplayInput final : public eng::IInputBackend {
  public:
    // Keeps a reference to the replay, which must outlive this object; Play holds both for the
    // length of a run.
    explicit ReplayInput(const game::GameReplayData& r) : _r(r) {}
    int64_t frame = -1;  // the game's frame being polled; -1 before the game
    // Adds to what the caller passes in and never clears it, so touches or a back key already
    // there are kept.
    void Poll(std::vector<eng::Touch>& out, bool& back) override {
        const game::GameReplayInput* in = Current();
        if (!in) return;
        out.insert(out.end(), in->touches.begin(), in->touches.end());
        back = back || in->back;
    }
    void PollApp(eng::AppSignals& out) override {
        const game::GameReplayInput* in = Current();
        if (!in) return;
        out.away = out.away || in->away;
        out.back = out.back || in->returned;
    }
    // The position only moves forward, so inputs must be sorted by frame and frame must not go
    // back. A matching entry is not consumed, which lets Poll and PollApp both see it. With
    // entries at 3 and 9, frames 4 to 8 return null and 9 returns the second.
    const game::GameReplayInput* Current() {
        while (_next < _r.inputs.size() && _r.inputs[_next].frame < frame) ++_next;
        if (_next < _r.inputs.size() && _r.inputs[_next].frame == frame) return &_r.inputs[_next];
        return nullptr;
    }

  private:
    const game::GameReplayData& _r;
    size_t _next = 0;
};

// Everything a run sets up, headless and silent, with the replay's settings in memory only.
void StartWorld(const game::GameReplayData& r, ReplayInput& input) {
    eng::PlayerPrefs::Close();
    game::settings::Set(game::settings::kTutorialDone, r.settings.tutorialDone);
    game::settings::Set(game::settings::kLanguage, r.settings.language);
    // A fixed state for the engine's shared random numbers, so what the process drew earlier can't
    // influence the run. The game's own seed is given to the recorder in Play.
    eng::Random::InitState(0);
    eng::Assets::SetRoots(Roots());
    // The reset comes before the installs, so the systems are added to an empty engine in the same
    // order for each run.
    eng::Engine::Reset();
    eng::InputSystem::Install();
    eng::AppLifecycle::Reset();
    eng::AppLifecycle::Install();
    eng::Time::SetAwayAfter(r.settings.awayAfter);
    eng::PhysicsWorld::Install();
    eng::AnimationSystem::Install();
    eng::AudioSystem::Install(true);
    eng::Camera& cam = eng::Camera::main();
    cam.Reset();
    cam.pixelWidth = r.start.width;
    cam.pixelHeight = r.start.height;
    eng::Input::Clear();
    eng::Input::SetBackend(&input);

    platform::CloudGames::Install(std::make_unique<NoCloud>());
    platform::Ads::Reset();
    platform::LocalRewardedVideo::Mode mode{};
    platform::LocalRewardedVideo::ParseMode(r.settings.ads, mode);
    platform::LocalRewardedVideo::SetMode(mode);
    eng::Application::SetOffline(r.settings.offline);
    // Bests start from zero, whatever an earlier game in this process had left there.
    game::CloudVariables::highscore = 0;
    game::CloudVariables::highEatenDishes = 0;

    // Content is registered once per process, while the start scene below is registered for each
    // run, because its function captures this replay's fade speed.
    static bool registered = false;
    if (!registered) {
        content::RegisterAll();
        registered = true;
    }
    // As the game is entered from the title or a bill: the run's objects exist, and a cover at
    // the recorded speed uncovers the game.
    const float fadeOut = r.settings.fadeOut;
    eng::SceneManager::RegisterScene(kStartScene, [fadeOut] {
        content::CreateSceneHosts();
        if (fadeOut <= 0.0f) {
            eng::SceneManager::LoadScene(kGameScene);
            return;
        }
        game::SceneFadeTransition* f =
            game::SceneFadeTransition::Create(kGameScene, {0.0f, 0.0f, 0.0f, 1.0f}, kStartFadeIn, fadeOut);
        if (f)
            f->StartTransition();
        else
            eng::SceneManager::LoadScene(kGameScene);
    });
    eng::SceneManager::LoadScene(kStartScene);
    // Applies the load at once, so the start scene is in place before Play takes its first step.
    eng::SceneManager::ApplyPendingLoad();
}

// Runs after success, refusal and exception alike, so it can't assume the game got far. The input
// backend must be dropped here because it is a local of Play, which has already ended.
void StopWorld() {
    eng::Engine::Reset();
    eng::AudioSystem::Shutdown();
    eng::Input::SetBackend(nullptr);
    eng::Input::Clear();
    eng::AppLifecycle::Reset();
    eng::PlayerPrefs::Close();
    game::GameRecorder::StopPlayBack();
    platform::CloudGames::Reset();
    platform::Ads::Reset();
}

Outcome Play(const game::GameReplayData& r) {
    Outcome o;
    ReplayInput input(r);
    // The seed is set before the world starts, so it is in place when the game scene loads and the
    // game begins drawing from it.
    game::GameRecorder::PlayBack(r.seed);
    StartWorld(r, input);
    // input.frame is still -1 here, so none of the recorded input is delivered to the start scene.
    // The lead steps are not part of the recording and are not compared.
    for (int i = 0; i < kMaxLeadFrames && !game::GameRecorder::begun(); ++i) eng::Engine::Step(kLeadStep);
    if (!game::GameRecorder::begun()) {
        o.reason = "the game did not start";
        return o;
    }
    // The state the recording found at the load.
    eng::Time::SetTimeScale(r.start.timeScale);
    // Clears what the lead-in left, then restores the finger claims and the away state that the
    // recording began with. This has to happen before frame 0 is stepped.
    eng::Input::Clear();
    for (int id : r.start.claimed) eng::Input::Claim(id);
    if (r.start.away) eng::AppLifecycle::Notify(true);

    const int64_t frames = static_cast<int64_t>(r.real.size());
    size_t nextInput = 0;
    for (int64_t f = 0; f < frames; ++f) {
        // Set before the step, because the engine polls the backend during it.
        input.frame = f;
        eng::Engine::Step(r.real[static_cast<size_t>(f)]);
        // The real step drives the engine, and the game step it produces must equal the recorded
        // one exactly, with no tolerance. A pause, a stall or a slowdown that comes out
        // differently shows up here at its first frame.
        if (eng::Time::deltaTime != r.game[static_cast<size_t>(f)]) {
            o.reason = "the replay does not match the game at frame " + std::to_string(f);
            return o;
        }
        while (nextInput < r.inputs.size() && r.inputs[nextInput].frame < f) ++nextInput;
        if (nextInput < r.inputs.size() && r.inputs[nextInput].frame == f && r.inputs[nextInput].width > 0) {
            // Applied after the step, as a live window changes the size in the drawing phase: the
            // frame itself still runs on the old size and the next one sees the new.
            eng::Camera::main().pixelWidth = r.inputs[nextInput].width;
            eng::Camera::main().pixelHeight = r.inputs[nextInput].height;
        }
        if (game::GameRecorder::ended()) {
            // The game has to end in exactly the last recorded frame. With 100 frames that is f =
            // 99; an end at 98 is refused here, and no end at all is refused after the loop.
            if (f != frames - 1) {
                o.reason = "the game ends at frame " + std::to_string(f) + ", before the replay does";
                return o;
            }
            break;
        }
    }
    if (!game::GameRecorder::ended()) {
        o.reason = "the game does not end where the replay does";
        return o;
    }
    // The outcome carries what the game showed, not what the text claims, and keeps it even when
    // the claim is then refused.
    o.result = *game::GameRecorder::ended();
    if (o.result.score != r.result.score || o.result.plates != r.result.plates || o.result.died != r.result.died) {
        o.reason = "the claimed result differs from the game's (claimed " + std::to_string(r.result.score) + " / " +
                   std::to_string(r.result.plates) + ", the game shows " + std::to_string(o.result.score) + " / " +
                   std::to_string(o.result.plates) + ")";
        return o;
    }
    o.ok = true;
    return o;
}

}  // namespace

void SetAssetRoots(std::vector<std::string> roots) {
    Roots() = std::move(roots);
}

Outcome VerifyGameReplay(std::string_view replayText) {
    // The engine's world is the process's own: a second caller waits rather than sharing it.
    static std::mutex oneAtATime;
    // Held until the function returns, so it also covers StopWorld and the restoring of the
    // switches.
    const std::lock_guard<std::mutex> lock(oneAtATime);
    game::GameReplayData r;
    Outcome o;
    // The reader puts its reason straight into the outcome. Nothing has been set up at this point,
    // so this return and the next need no StopWorld.
    if (!game::ReadGameReplay(replayText, r, o.reason)) return o;
    // Another build may play the same input differently, so a replay is only played by the build
    // that recorded it.
    if (r.build != game::GameBuildId()) {
        o.reason = "another build (" + r.build + "; this is " + game::GameBuildId() + ")";
        return o;
    }
    // The run's own switches come back afterwards: a caller in a game process keeps its own.
    const auto adsMode = platform::LocalRewardedVideo::mode();
    const bool offline = !eng::Application::internetReachable();
    try {
        o = Play(r);
    } catch (const std::exception& e) {
        // Not expected of the game; the caller hears a refusal, and the next call starts clean.
        o = Outcome{};
        // The outcome is reset first, so nothing from a half-finished run is passed on with the
        // refusal.
        o.reason = std::string("the game failed while playing the replay: ") + e.what();
    }
    // Placed after the catch so that it runs on both paths, and before the switches are restored,
    // since the world must be gone before the caller's own settings return.
    StopWorld();
    platform::LocalRewardedVideo::SetMode(adsMode);
    eng::Application::SetOffline(offline);
    return o;
}

}  // namespace verify
