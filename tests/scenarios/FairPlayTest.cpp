#include <SDL.h>

#include <memory>
#include <string>

#include "engine/core/World.h"
#include "engine/input/AppLifecycle.h"
#include "engine/input/Input.h"
#include "engine/input/SdlInputBackend.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/dishes/ConveyorBelt.h"
#include "game/frontend/MainMenuOptions.h"
#include "game/modes/ContinueView.h"
#include "tests/scenarios/GameScene.h"

namespace {

using game::NormalGameMode;

class FairPlay : public test::GameScene {
  protected:
    void SetUp() override {
        test::GameScene::SetUp();
        Listen({"OptionsDown", "OptionsUp", "SushiTapped", "LivesExhausted", "RewardVideoSeen",
                "RewardVideoClosed"});
    }
    // One line of a touch script for the frame n frames after the next one (0: the next).
    void Script(int inFrames, const std::string& rest) {
        input.LoadText("{\"frame\": " + std::to_string(eng::ScriptedInputBackend::CurrentFrame() + inFrames) +
                       ", " + rest + "}");
    }
    void StartOffer() {
        WaitForVideo();
        ASSERT_TRUE(game::AdShowScript::Instance->rewardedVideoLoaded);
        gm->TakeFirstAction();
        game::EventManager::TriggerEvent(game::events::NormalMode);
        Bar()->SetValue(0.0f);
        Step();
        ASSERT_TRUE(gm->showContinue());
        StepSeconds(1.0f);  // the panel comes down
        ASSERT_TRUE(Normal()->decrement);
    }
    eng::Slider* TimeBar() const { return Normal()->continueView()->timeBar.Get(); }
    std::string CountdownText() const {
        eng::Text* t = Normal()->continueView()->countdownText.Get();
        return t && t->gameObject()->activeInHierarchy() ? t->text : "";
    }
    void Watch() { Normal()->continueView()->watch->Click(); }
    static bool AdvertOnScreen() {
        const eng::GameObject* g = eng::World::Get().Find("RewardedVideoOverlay");
        return g && g->activeSelf();
    }

    // Everything that runs on one of the two clocks, to see that nothing moved.
    struct Clocks {
        double time, realTime;
        float bar, timeBar;
        bool operator==(const Clocks&) const = default;
    };
    Clocks Read() const {
        return {eng::Time::time, eng::Time::unscaledTime, Bar()->value(),
                Normal()->continueMenu ? TimeBar()->value() : 0.0f};
    }
};

// --- A touch from before a menu moved ---

TEST_F(FairPlay, AFuguHeldWhenThePauseCameDownIsNeverEaten) {
    game::Sushi* fugu = ServeOn(game::ServingSpot::Left, false, true);
    ASSERT_NE(fugu, nullptr);
    const eng::Ref<game::Sushi> held = fugu;
    const eng::Vec2 at = At(gm->leftDish());
    Press(at);
    BackKey();  // pause while the finger is down
    StepSeconds(1.0f);
    Release(at);
    BackKey();  // resume
    StepSeconds(1.0f);
    ASSERT_FALSE(gm->paused());
    ASSERT_GE(Count("OptionsUp"), 1);
    Tap(At(gm->centerDish()));  // the same finger, on another plate
    EXPECT_EQ(Count("LivesExhausted"), 0);
    EXPECT_TRUE(held && !held->destroyed && gm->leftDish().Get() == fugu);
    EXPECT_EQ(Count("SushiTapped"), 1);  // the centre plate only
}

// --- The advert suspends the game ---

TEST_F(FairPlay, WhileTheAdvertIsUpNothingMovesAndTheCountdownRunsInFullAfterIt) {
    StartOffer();
    Watch();
    Step();
    ASSERT_TRUE(AdvertOnScreen());
    Step();
    const Clocks before = Read();
    // The whole advert plays; the reward comes while it is still up.
    int frames = 0;
    while (AdvertOnScreen() && frames < 1200) {
        Step();
        ++frames;
        ASSERT_EQ(Read(), before) << "frame " << frames << " of the advert";
    }
    ASSERT_FALSE(AdvertOnScreen());
    EXPECT_GT(frames, static_cast<int>(platform::LocalRewardedVideo::kPlayLength * 60.0f));
    EXPECT_EQ(Count("RewardVideoSeen"), 1);
    // 3, 2 and 1, a second each, from the first frame without the advert.
    std::string shown;
    int framesShowing[4] = {};
    for (int i = 0; i < 400 && Count("Resume") == 0; ++i) {
        const std::string t = CountdownText();
        if (shown.empty() || shown.back() != t.back()) shown += t;
        if (t == "1" || t == "2" || t == "3") ++framesShowing[t[0] - '0'];
        Step();
    }
    EXPECT_EQ(shown, "321");
    for (int n = 1; n <= 3; ++n) EXPECT_NEAR(framesShowing[n], 60, 2) << n;
    EXPECT_EQ(Count("Resume"), 1);
    EXPECT_EQ(Count("GameOver"), 0);
    EXPECT_FLOAT_EQ(eng::Time::timeScale(), 1.0f);
}

TEST_F(FairPlay, AStalledFrameDuringTheCountdownIsNotCounted) {
    StartOffer();
    Watch();
    for (int i = 0; i < 1200 && AdvertOnScreen(); ++i) Step();
    ASSERT_FALSE(AdvertOnScreen());
    StepSeconds(0.5f);
    Script(0, R"("stall": 30.0)");
    Step();
    EXPECT_EQ(CountdownText(), "3");
    const int64_t from = eng::Time::frameCount;
    for (int i = 0; i < 400 && Count("Resume") == 0; ++i) Step();
    EXPECT_NEAR(static_cast<double>(eng::Time::frameCount - from), 2.5 * 60, 3);
}

// A service whose reports the test sends by hand, in any order and at any time.
class HandVideo final : public platform::IRewardedVideo {
  public:
    void LoadAd(const platform::AdRequest&, const std::string&) override {}
    bool IsLoaded() const override { return loaded; }
    void Show() override {
        loaded = false;
        ++shows;
    }
    bool loaded = false;
    int shows = 0;
};

class HandAds final : public platform::IAdService {
  public:
    void Initialize(const std::string&) override {}
    platform::IRewardedVideo& GetRewardedVideo() override { return video; }
    HandVideo video;
};

struct Report {
    const char* name;
    bool closeFirst;
    int framesBetween;
};

class RewardReports : public FairPlay, public ::testing::WithParamInterface<Report> {
  protected:
    void SetUp() override {
        auto ads = std::make_unique<HandAds>();
        video = &ads->video;
        platform::Ads::Install(std::move(ads));
        FairPlay::SetUp();
    }
    void TearDown() override {
        FairPlay::TearDown();
        platform::Ads::Reset();
    }
    HandVideo* video = nullptr;
};

TEST_P(RewardReports, AWatchedVideoAlwaysContinues) {
    const Report r = GetParam();
    video->loaded = true;
    video->OnAdLoaded.Raise(*video, {});
    StartOffer();
    Watch();
    ASSERT_EQ(video->shows, 1);
    video->OnAdOpening.Raise(*video, {});
    Step();
    if (r.closeFirst)
        video->OnAdClosed.Raise(*video, {});
    else
        video->OnAdRewarded.Raise(*video, {"continue", 1.0});
    Step(r.framesBetween);
    if (r.closeFirst)
        video->OnAdRewarded.Raise(*video, {"continue", 1.0});
    else
        video->OnAdClosed.Raise(*video, {});
    for (int i = 0; i < 900 && Count("Resume") == 0 && Count("GameOver") == 0; ++i) Step();
    EXPECT_EQ(Count("Resume"), 1);
    EXPECT_EQ(Count("GameOver"), 0);
    EXPECT_EQ(Count("RewardVideoSeen"), 1);
    EXPECT_EQ(Count("RewardVideoClosed"), 1);
    EXPECT_FALSE(eng::Time::held());
}

INSTANTIATE_TEST_SUITE_P(Orders, RewardReports,
                         ::testing::Values(Report{"RewardThenClose", false, 0},
                                           Report{"RewardLongBeforeClose", false, 120},
                                           Report{"CloseThenReward", true, 0},
                                           Report{"CloseThenRewardLater", true, 90},
                                           Report{"CloseThenRewardAlmostTwoSecondsLater", true, 110}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Away from the game ---

TEST_F(FairPlay, AwayDuringTheOfferNothingCountsAndOnReturnItGoesOnWhereItWas) {
    StartOffer();
    StepSeconds(0.5f);
    Script(0, R"("app": "away")");
    Step();
    ASSERT_TRUE(eng::AppLifecycle::away());
    const Clocks before = Read();
    StepSeconds(20.0f);  // far longer than the time bar
    EXPECT_EQ(Read(), before);
    EXPECT_FALSE(gm->paused());  // no pause over the offer
    Script(0, R"("app": "back")");
    Step();
    EXPECT_FALSE(eng::AppLifecycle::away());
    EXPECT_NEAR(TimeBar()->value(), before.timeBar - 1.0f / 60.0f, 1e-4f);  // the frame of the return
    EXPECT_EQ(Count("GameOver"), 0);
}

TEST_F(FairPlay, WhileAwayTheBeltBringsNothing) {
    game::ConveyorBelt* belt = nullptr;
    for (const auto& root : eng::World::Get().roots())
        if (!belt) belt = root->GetComponentInChildren<game::ConveyorBelt>();
    ASSERT_NE(belt, nullptr);
    Listen({"PaffeSpawned", "SpawnSushiRequest"});
    Script(0, R"("app": "away")");
    Step();
    belt->initialized = true;  // as from the level that brings the belt on
    belt->ResetReady();        // not resting from an earlier plate
    const int before = Count("PaffeSpawned") + Count("SpawnSushiRequest");
    StepSeconds(60.0f);  // a roll every frame would bring a plate within seconds
    EXPECT_EQ(Count("PaffeSpawned") + Count("SpawnSushiRequest"), before);
}

TEST_F(FairPlay, AStalledFrameIsTimeAwayAndDoesNotEmptyTheBar) {
    Tap(At(gm->centerDish()));  // the bar drains from the first action on
    StepSeconds(0.5f);
    const float bar = Bar()->value();
    const double real = eng::Time::unscaledTime;
    Script(0, R"("stall": 10.0)");
    Step();
    EXPECT_FLOAT_EQ(Bar()->value(), bar);
    EXPECT_EQ(eng::Time::unscaledTime, real);
    EXPECT_FALSE(gm->paused());
    Step();
    EXPECT_LT(Bar()->value(), bar);  // and the next frame goes on as ever
}

// The real SDL back end, fed focus events as a window manager would send them.
class FairPlaySdl : public FairPlay {
  protected:
    static void SetUpTestSuite() { ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    static void TearDownTestSuite() { SDL_Quit(); }
    void SetUp() override {
        FairPlay::SetUp();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        sdl = std::make_unique<eng::SdlInputBackend>();
        sdl->SetOutputSize(1080, 1920);
        eng::Input::SetBackend(sdl.get());
    }
    void TearDown() override {
        eng::Input::SetBackend(nullptr);
        sdl.reset();
        FairPlay::TearDown();
    }
    static void Window(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    static void Mouse(Uint32 type, eng::Vec2 world) {
        const eng::Vec2 px = eng::Camera::main().WorldToScreenPoint(eng::Vec3(world)).xy();
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<int>(px.x);
        e.button.y = static_cast<int>(1920.0f - px.y);
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    std::unique_ptr<eng::SdlInputBackend> sdl;
};

TEST_F(FairPlaySdl, FocusLostMidGamePausesStopsTheClocksAndForgetsTheFinger) {
    game::Sushi* fugu = ServeOn(game::ServingSpot::Right, false, true);
    ASSERT_NE(fugu, nullptr);
    Mouse(SDL_MOUSEBUTTONDOWN, At(gm->rightDish()));  // holding the fugu
    Step();
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Step();
    EXPECT_TRUE(eng::AppLifecycle::away());
    EXPECT_TRUE(gm->paused());
    const double time = eng::Time::time, real = eng::Time::unscaledTime;
    StepSeconds(5.0f);
    EXPECT_EQ(eng::Time::time, time);
    EXPECT_EQ(eng::Time::unscaledTime, real);
    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    Mouse(SDL_MOUSEBUTTONUP, At(gm->rightDish()));  // the old touch lifts after the return
    Step();
    EXPECT_FALSE(eng::AppLifecycle::away());
    StepSeconds(1.0f);
    EXPECT_TRUE(gm->paused());  // the menu is down on return
    EXPECT_GT(eng::Time::unscaledTime, real);
    BackKey();  // resume
    StepSeconds(1.0f);
    EXPECT_EQ(Count("LivesExhausted"), 0);
    EXPECT_FALSE(fugu->destroyed);
}

TEST_F(FairPlaySdl, ARisingPauseTileStandsStillWhileAwayAndComesBackDownOnReturn) {
    gm->TogglePauseMenu();
    StepSeconds(1.0f);
    gm->TogglePauseMenu();  // the tile starts up
    Step(5);
    auto* menu = gm->pauseTile->gameObject()->GetComponent<game::MainMenuOptions>();
    ASSERT_FALSE(menu->isUp);
    const eng::Vec2 at = gm->pauseTile->gameObject()->transform().position();
    Window(SDL_WINDOWEVENT_MINIMIZED);
    Step();
    StepSeconds(5.0f);
    EXPECT_EQ(gm->pauseTile->gameObject()->transform().position(), at);
    EXPECT_FALSE(menu->isUp);
    EXPECT_FALSE(gm->paused());  // a tile on its way up cannot be paused on
    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    StepSeconds(2.0f);
    // It finished going up, then came down: the player returns to the pause menu.
    EXPECT_TRUE(gm->paused());
    EXPECT_EQ(Count("OptionsDown"), 2);
}

}  // namespace
