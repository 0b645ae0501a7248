/*
 * Records one game frame by frame, or just counts its frames when it is played back. BeginGame
 * seeds the random stream, notes the settings and arms a single Recorder, which the world runs
 * twice a frame: at PollInput it takes the input, at AudioOutput it stores the frame's steps and
 * looks for the end. EndGame only notes the result; the AudioOutput pass then closes the frame,
 * builds the text and hands it to the sink. Input is kept sparsely, as marks into one shared list
 * of touches. PlayBack has to come before the BeginGame it is meant for.
 */
#include "game/replay/GameRecorder.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/AppLifecycle.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Application.h"
#include "engine/render/Camera.h"
#include "game/core/Settings.h"
#include "game/frontend/SceneFadeTransition.h"
#include "platform/LocalRewardedVideo.h"

namespace game {

namespace {

const char* AdsName(platform::LocalRewardedVideo::Mode mode) {
    switch (mode) {
        case platform::LocalRewardedVideo::Mode::Close:
            return "close";
        case platform::LocalRewardedVideo::Mode::Fail:
            return "fail";
        default:
            return "reward";
    }
}

// The cover that is about to uncover the game: its speed decides when the game starts.
float UncoveringSpeed() {
    // Looks for a cover that is not being destroyed and whose target is the active scene; 0 when
    // there is none, which the replay's reader accepts.
    for (const auto& root : eng::World::Get().persistentRoots()) {
        auto* fader = root->GetComponent<SceneFadeTransition>();
        if (fader && !root->IsDestroying() && fader->_targetScene == eng::SceneManager::activeSceneName())
            return fader->speedFadeOut;
    }
    return 0.0f;
}

class Recorder final : public eng::ISystem {
  public:
    eng::PhaseSet phases() const override {
        return eng::PhaseBit(eng::Phase::PollInput) | eng::PhaseBit(eng::Phase::AudioOutput);
    }

    void Run(eng::Phase phase) override {
        if (!active) return;
        if (phase == eng::Phase::PollInput)
            TakeInput();
        else
            EndFrame();
    }

    void BeforeSceneUnload() override {
        // Left before its bill (home from the pause menu): nothing to report.
        if (active && !result) Stop();
    }

    void TakeInput() {
        // Numbered from 0, as framesRun goes up in EndFrame; touches.size() is where this frame's
        // touches will start.
        pending = {};
        pending.frame = framesRun;
        pending.first = static_cast<uint32_t>(touches.size());
        if (playBack) return;
        const auto& now = eng::Input::touches();
        const size_t n = std::min(now.size(), kMaxReplayTouchesPerFrame);
        touches.insert(touches.end(), now.begin(), now.begin() + static_cast<std::ptrdiff_t>(n));
        pending.count = static_cast<uint32_t>(n);
        pending.back = eng::Input::backPressed();
        pending.away = eng::Input::app().away;
        pending.returned = eng::Input::app().back;
    }

    void EndFrame() {
        // The frame's real step as the clocks took it: a stalled or away frame fed nothing, so
        // it plays back as a frame of no time.
        const float real = eng::Time::appDeltaTime;
        const eng::Camera& cam = eng::Camera::main();
        // Compared unclamped but stored clamped to at least 1, since a width of 0 in a mark means
        // that the size did not change. The new size belongs to the frame at whose end it is seen,
        // after that frame's touches.
        if (cam.pixelWidth != width || cam.pixelHeight != height) {
            width = cam.pixelWidth;
            height = cam.pixelHeight;
            pending.width = std::clamp(width, 1, kMaxReplayScreen);
            pending.height = std::clamp(height, 1, kMaxReplayScreen);
        }
        if (!playBack) {
            realSteps.push_back(real);
            gameSteps.push_back(eng::Time::deltaTime);
            // A quiet frame leaves two steps and no mark. A frame that added touches has a count
            // above 0 and so gets its mark.
            if (pending.count > 0 || pending.back || pending.away || pending.returned || pending.width > 0)
                marks.push_back(pending);
        }
        pending = {};
        ++framesRun;
        if (result) {
            // framesRun has already gone up: a result noted in the third frame gives framesRun 3,
            // endFrame 2 and three recorded steps, so the ending frame is part of the replay.
            endFrame = framesRun - 1;
            Finish();
            return;
        }
        gameSeconds += eng::Time::deltaTime;
        // Checked in playback too, where Stop leaves begun and framesRun as they are and ended()
        // stays empty.
        if (framesRun >= kMaxGameFrames || gameSeconds > kMaxGameSeconds) {
            eng::Log::Warning("this game has run longer than a game's replay may; it is not recorded");
            Stop();
        }
    }

    void Finish() {
        active = false;
        if (playBack) return;
        if (!sink) {
            Clear();
            return;
        }
        GameReplayData d = header;
        d.result = *result;
        // Copied rather than moved, so that Clear keeps the vectors' room for the next game.
        d.real = realSteps;
        d.game = gameSteps;
        d.inputs.reserve(marks.size());
        for (const Mark& m : marks) {
            GameReplayInput& in = d.inputs.emplace_back();
            in.frame = m.frame;
            const auto from = touches.begin() + static_cast<std::ptrdiff_t>(m.first);
            in.touches.assign(from, from + static_cast<std::ptrdiff_t>(m.count));
            in.back = m.back;
            in.away = m.away;
            in.returned = m.returned;
            in.width = m.width;
            in.height = m.height;
        }
        const std::string text = WriteGameReplay(d);
        // A copy, because a sink that begins the next game resets result while it runs.
        const GameResult r = *result;
        Clear();
        sink(text, r);  // last: the sink may start another game's work
    }

    // Drops the recording without calling the sink; begun, framesRun and result keep their values.
    void Stop() {
        active = false;
        Clear();
    }

    // Emptied, not freed: the room made for one game serves the next, so a frame of play records
    // without allocating.
    void Clear() {
        header = GameReplayData{};
        realSteps.clear();
        gameSteps.clear();
        marks.clear();
        touches.clear();
        pending = {};
    }

    void MakeRoom() {
        realSteps.reserve(kFramesRoom);
        gameSteps.reserve(kFramesRoom);
        marks.reserve(kMarksRoom);
        touches.reserve(kTouchesRoom);
    }

    // A frame with input; its touches lie in `touches` from `first` on.
    struct Mark {
        int64_t frame = 0;
        uint32_t first = 0;
        uint32_t count = 0;
        bool back = false, away = false, returned = false;
        int width = 0, height = 0;
    };
    static constexpr size_t kFramesRoom = 36000;  // ten minutes at 60 frames a second
    static constexpr size_t kMarksRoom = 8192;
    static constexpr size_t kTouchesRoom = 16384;

    bool active = false;
    bool playBack = false;
    bool begun = false;
    uint64_t playBackSeed = 0;
    int64_t framesRun = 0;
    double gameSeconds = 0.0;
    int64_t endFrame = -1;
    int width = 0, height = 0;
    std::optional<GameResult> result;
    GameReplayData header;  // the game's settings and start; its frames are kept below
    std::vector<float> realSteps, gameSteps;
    std::vector<Mark> marks;
    std::vector<eng::Touch> touches;
    Mark pending;
    FinishedGameSink sink;
};

Recorder& TheRecorder() {
    static Recorder r;
    return r;
}

}  // namespace

void SetFinishedGameSink(FinishedGameSink sink) {
    TheRecorder().sink = std::move(sink);
}

void GameRecorder::BeginGame() {
    Recorder& r = TheRecorder();
    eng::World& w = eng::World::Get();
    const auto& systems = w.systems();
    // Looked up at each start, so it is added once, and again if the world no longer lists it.
    if (std::find(systems.begin(), systems.end(), &r) == systems.end()) w.AddSystem(&r);

    // The game's own stream: drawn from the run's, so the run's seed still decides every game.
    uint64_t seed = r.playBackSeed;
    // A played back game takes the given seed and draws nothing from the run's stream.
    if (!r.playBack) seed = (static_cast<uint64_t>(eng::Random::NextU32()) << 32) | eng::Random::NextU32();
    eng::Random::InitState(seed);
    // Physics starts blank too: no time left over from the scene before, a fresh world.
    eng::PhysicsWorld::Install();

    // Whatever is left of the game before goes, even one still being recorded; the sink is not
    // called for it.
    r.Clear();
    r.active = true;
    r.begun = true;
    r.framesRun = 0;
    r.gameSeconds = 0.0;
    r.endFrame = -1;
    r.result.reset();
    const eng::Camera& cam = eng::Camera::main();
    r.width = cam.pixelWidth;
    r.height = cam.pixelHeight;
    if (r.playBack) return;

    r.MakeRoom();
    GameReplayData& d = r.header;
    d.build = GameBuildId();
    d.seed = seed;
    d.settings.tutorialDone = settings::Get(settings::kTutorialDone) == 1 ? 1 : 0;
    d.settings.language = settings::Get(settings::kLanguage, "en");
    d.settings.ads = AdsName(platform::LocalRewardedVideo::mode());
    d.settings.offline = !eng::Application::internetReachable();
    d.settings.fadeOut = UncoveringSpeed();
    // Capped, because an infinite value would be written to JSON as null, which the reader
    // refuses.
    d.settings.awayAfter = std::min(eng::Time::awayAfter(), 1.0e6f);
    d.start.width = std::clamp(r.width, 1, kMaxReplayScreen);
    d.start.height = std::clamp(r.height, 1, kMaxReplayScreen);
    d.start.timeScale = eng::Time::timeScale();
    d.start.away = eng::AppLifecycle::away();
    // Fingers a menu still holds; those lifted in the last frame are let go in the next one.
    for (int id : eng::Input::claimed()) {
        bool lifted = false;
        for (const eng::Touch& t : eng::Input::touches())
            lifted = lifted || (t.fingerId == id &&
                                (t.phase == eng::TouchPhase::Ended || t.phase == eng::TouchPhase::Canceled));
        if (!lifted) d.start.claimed.push_back(id);
    }
}

void GameRecorder::EndGame(const GameResult& result) {
    Recorder& r = TheRecorder();
    // The first result of a game stands; later calls, and calls outside a game, do nothing. Once
    // set, it keeps BeforeSceneUnload from discarding the game before EndFrame has closed it.
    if (!r.active || r.result) return;
    r.result = result;
}

void GameRecorder::PlayBack(uint64_t seed) {
    Recorder& r = TheRecorder();
    // Stop drops a recording under way. The seed waits for BeginGame, and since playBack stays
    // set, each later game starts from the same seed until StopPlayBack.
    r.Stop();
    r.playBack = true;
    r.playBackSeed = seed;
    r.begun = false;
    r.framesRun = 0;
    r.endFrame = -1;
    r.result.reset();
}

void GameRecorder::StopPlayBack() {
    Recorder& r = TheRecorder();
    r.Stop();
    r.playBack = false;
    r.begun = false;
    r.result.reset();
}

bool GameRecorder::begun() {
    return TheRecorder().begun;
}

int64_t GameRecorder::frames() {
    return TheRecorder().framesRun;
}

// Refers to the recorder's own value, which the next BeginGame, PlayBack or StopPlayBack empties.
const std::optional<GameResult>& GameRecorder::ended() {
    return TheRecorder().result;
}

// -1 from BeginGame or PlayBack until the game ends.
int64_t GameRecorder::endFrame() {
    return TheRecorder().endFrame;
}

bool GameRecorder::recording() {
    const Recorder& r = TheRecorder();
    return r.active && !r.playBack;
}

}  // namespace game
