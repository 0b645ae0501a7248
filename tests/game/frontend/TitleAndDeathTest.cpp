/*
 * Runs the real title and game-over scenes without a window and checks what the player can do
 * there: dragging the door open, using the options tile, changing stored settings, and leaving the
 * death screen by a tap. A shared fixture clears the static settings, mixers and quit flag around
 * each test, and loads a scene on request. Settings that a scene reads at its start therefore have
 * to be written before Load. The title and death fixtures then pick up the scene's main objects
 * through static current pointers, and the tests step frames until the expected scene or state
 * appears.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "content/Content.h"
#include "content/ScreensLayout.h"
#include "content/TitleScene.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/core/Motion.h"
#include "game/frontend/AudioPlayer.h"
#include "game/frontend/MainMenuOptions.h"
#include "game/frontend/OptionsMenuView.h"
#include "game/frontend/PortaScript.h"
#include "game/frontend/StartWritingsGameOver.h"
#include "game/input/TouchController.h"
#include "game/persistence/PlayConsoleManager.h"
#include "game/persistence/PrefsManager.h"
#include "platform/LeaderboardOverlay.h"
#include "platform/LocalCloudGames.h"
#include "tests/support/GameWorld.h"
#include "tests/support/LocalCloud.h"
#include "tests/support/Screenshots.h"

namespace {

using View = game::OptionsMenuView;

// A scene of the real game, loaded headless with the settings given first.
class FrontScreen : public test::GameWorld {
  protected:
    // Preferences, mixers and the quit flag are static state that would carry over from the test
    // before. The content is registered here because Load looks scenes up by name.
    void SetUp() override {
        GameWorld::SetUp();
        game::PrefsManager::ResetStatics();
        eng::AudioMixer::ResetAll();
        eng::Application::ResetQuit();
        content::RegisterAll();
    }
    void TearDown() override {
        eng::Application::ResetQuit();
        // The renderer is a member of the fixture, but the world holds its address once
        // WithScreenshots has run. It is taken out while the world still stands, and only if it
        // was opened.
        if (render.isOpen()) {
            eng::World::Get().RemoveSystem(&render);
            render.Close();
        }
        GameWorld::TearDown();
        game::PrefsManager::ResetStatics();
        eng::AudioMixer::ResetAll();
    }
    // Steps two frames after the request, so callers can read the new scene's objects straight
    // away.
    void Load(const std::string& scene) {
        eng::SceneManager::LoadScene(scene);
        Step(2);
    }
    // Has to run before the first Save. Tests that take no pictures skip it and run with no
    // renderer in the world.
    void WithScreenshots() {
        render.OpenHeadless(540, 960);
        eng::World::Get().AddSystem(&render);
    }
    // Draws a frame on demand and checks only that the picture could be written; its content is
    // not compared with anything.
    void Save(const std::string& name) {
        render.DrawFrame();
        EXPECT_TRUE(render.Screenshot(test::ScreenshotPath(name)));
    }
    eng::RenderSystem render;
};

class TitleTest : public FrontScreen {
  protected:
    void SetUp() override {
        FrontScreen::SetUp();
        Load("TestConcurrentAnimations");
        door = game::PortaScript::current;
        ASSERT_NE(door, nullptr);
        tile = door->optionsMenu.Get();
        menu = tile->gameObject()->GetComponent<game::MainMenuOptions>();
        view = tile->gameObject()->GetComponent<View>();
        ASSERT_TRUE(tile && menu && view);
        // Listening starts after the load, so the counts hold only what the test itself causes.
        Listen({"DoorOpen", "OptionsDown", "OptionsUp", "ButtonPressed"});
    }
    float DoorX() const { return door->transform().position().x; }
    eng::LineRenderer* Ray() const { return door->_lightSource.Get(); }
    // Drags the door by dx with a real finger, starting at the door's grip.
    void Drag(float dx, bool release = true) {
        // The grip is half a unit right of the door's resting position and one below it. Tests
        // that release the finger themselves work out the end point from this offset.
        const eng::Vec2 from = content::title::kDoorRest + eng::Vec2{0.5f, -1.0f};
        Press(from);
        // Four equal moves make it a drag and not a jump: a dx of -2 passes through -0.5, -1, -1.5
        // and -2.
        for (int i = 1; i <= 4; ++i) MoveTo(from + eng::Vec2{dx * i / 4.0f, 0.0f});
        // With release false the finger stays down, and the caller has to let go with Release.
        if (release) Release(from + eng::Vec2{dx, 0.0f});
    }
    // Waits a fixed 120 frames and checks nothing itself, so the tile's movement must be shorter
    // than that. Callers test isUp or the next toggle afterwards.
    void WaitForTile() {
        for (int i = 0; i < 120; ++i) Step();
    }
    game::PortaScript* door = nullptr;
    eng::Animator* tile = nullptr;
    game::MainMenuOptions* menu = nullptr;
    View* view = nullptr;
};

TEST_F(TitleTest, StartsWithTheTitleTrackAndADragThresholdOfZero) {
    // The threshold is static and differs between scenes: the title wants 0, and the game scene is
    // seen to set 0.4 once the door has led there.
    EXPECT_FLOAT_EQ(game::TouchController::dragThreshold, 0.0f);
    EXPECT_EQ(door->initialPosition, content::title::kDoorRest);
    game::AudioPlayer* ap = door->audioPlayer.Get();
    ASSERT_NE(ap, nullptr);
    EXPECT_EQ(ap->ost->clip, ap->titleOST);
    EXPECT_TRUE(ap->ost->loop);
    // At rest the ray shows nothing.
    EXPECT_FLOAT_EQ(Ray()->startWidth, game::PortaScript::kRayMinWidth);
}

TEST_F(TitleTest, TheDoorFollowsTheFingerLeftwardsOnlyAndTheRayGrowsWithTheGap) {
    // The finger is kept down so that the door can be read in the middle of the drag; after a
    // release it would be back at rest anyway.
    Drag(0.5f, false);  // rightwards
    EXPECT_FLOAT_EQ(DoorX(), content::title::kDoorRest.x);
    EXPECT_FLOAT_EQ(Ray()->startWidth, game::PortaScript::kRayMinWidth);
    // The grip offset of 0.5 plus the 0.5 dragged, which is where the finger already is.
    Release(content::title::kDoorRest + eng::Vec2{1.0f, -1.0f});
    EXPECT_FALSE(door->isDragged);

    Drag(-0.5f, false);
    EXPECT_NEAR(DoorX(), content::title::kDoorRest.x - 0.5f, 1e-3f);
    // A gap of half a unit gives a ray about 10 wide. The small addend is the width that is left
    // when the gap is zero.
    EXPECT_NEAR(Ray()->startWidth, 10.0f + 0.00001f, 0.02f);
    EXPECT_NEAR(Ray()->endWidth, Ray()->startWidth, 1e-6f);
    EXPECT_NEAR(Ray()->start.y, -20.0f, 0.02f);
    EXPECT_NEAR(Ray()->end.y, 20.0f, 0.02f);
    WithScreenshots();
    Save("title_door_half_open.png");
    // Not far enough: back to rest.
    Release(content::title::kDoorRest + eng::Vec2{0.0f, -1.0f});
    EXPECT_FLOAT_EQ(DoorX(), content::title::kDoorRest.x);
    EXPECT_FALSE(door->isDragged);
    EXPECT_EQ(Count("DoorOpen"), 0);
}

TEST_F(TitleTest, OneUnitReturnsTheDoorAndJustMoreFlingsItOpenIntoTheGame) {
    struct Case {
        float delta;
        bool opens;
    };
    // The order matters: a door that was flung stays open, so the case that returns it has to come
    // first. Exactly 1 is not enough, while 1.01 is. The single DoorOpen counted after the loop
    // belongs to the second case.
    for (const Case c : {Case{1.0f, false}, Case{1.01f, true}}) {
        SCOPED_TRACE(c.delta);
        // The swipe is handed over directly, with no finger behind it, so the drag state is set by
        // hand. That allows an exact delta without rounding from screen positions.
        door->isDragged = true;
        door->OnSwipe(0.0f, 0.0f, {c.delta, 0.0f});
        EXPECT_EQ(door->flungOpen(), c.opens);
        EXPECT_EQ(door->isDragged, c.opens);
        EXPECT_EQ(door->transform().position(),
                  c.opens ? game::PortaScript::kOpenPosition : door->initialPosition);
    }
    EXPECT_EQ(Count("DoorOpen"), 1);
    // The white fade starts 0.3 s of game time later and ends in the game.
    StepSeconds(0.25f);
    // 0.25 s is still inside the 0.3 s wait, so the title must be the active scene.
    EXPECT_EQ(eng::SceneManager::activeSceneName(), "TestConcurrentAnimations");
    for (int i = 0; i < 120 && eng::SceneManager::activeSceneName() != "SampleScene"; ++i) Step();
    EXPECT_EQ(eng::SceneManager::activeSceneName(), "SampleScene");
    Step(3);
    EXPECT_FLOAT_EQ(game::TouchController::dragThreshold, 0.4f);
}

// A pause pressed during the fade home used to reach the title with the clock stopped: the door
// flew open and the game never came.
TEST_F(FrontScreen, AClockStoppedOnTheWayHomeStillLetsTheDoorOpenIntoTheGame) {
    // Stopped before the load, which is why this test uses the plain fixture: TitleTest would
    // already have loaded the title in its SetUp.
    eng::Time::SetTimeScale(0.0f);
    Load("TestConcurrentAnimations");
    game::PortaScript* door = game::PortaScript::current;
    ASSERT_NE(door, nullptr);
    door->isDragged = true;
    door->OnSwipe(0.0f, 0.0f, {2.0f, 0.0f});
    ASSERT_TRUE(door->flungOpen());
    // Were the clock still stopped, the wait before the fade would not pass and the loop would run
    // out its 180 frames.
    for (int i = 0; i < 180 && eng::SceneManager::activeSceneName() != "SampleScene"; ++i) Step();
    EXPECT_EQ(eng::SceneManager::activeSceneName(), "SampleScene");
}

TEST_F(TitleTest, ARealFlingThroughTheTouchPathOpensTheDoor) {
    // Two units, well past the one that opens the door, sent as press, moves and release instead
    // of a direct call to OnSwipe.
    Drag(-2.0f);
    EXPECT_TRUE(door->flungOpen());
    EXPECT_EQ(Count("DoorOpen"), 1);
}

TEST_F(TitleTest, TheOptionsToggleIsIgnoredWhileDraggingAfterTheFlingAndWhileTheTileMoves) {
    // A drag of 0.3 is too short to open the door, so the release further down returns it and
    // leaves the toggle usable again.
    Drag(-0.3f, false);
    ASSERT_TRUE(door->isDragged);
    door->ToggleOptionsMenu();
    EXPECT_FALSE(tile->GetBool("Down"));
    // 0.2 is the grip offset of 0.5 less the 0.3 dragged, so the finger lifts where it stopped.
    Release(content::title::kDoorRest + eng::Vec2{0.2f, -1.0f});

    door->ToggleOptionsMenu();
    EXPECT_TRUE(tile->GetBool("Down"));
    // The sign moves against the tile: its Up is set when the tile's Down is, and cleared with it.
    EXPECT_TRUE(door->barSign->GetBool("Up"));
    EXPECT_EQ(Count("OptionsDown"), 1);
    Step();
    // Only one frame has passed, so isUp has not changed yet and the request is refused.
    door->ToggleOptionsMenu();  // still coming down
    EXPECT_TRUE(tile->GetBool("Down"));
    WaitForTile();
    EXPECT_FALSE(menu->isUp);
    door->ToggleOptionsMenu();
    EXPECT_FALSE(tile->GetBool("Down"));
    EXPECT_FALSE(door->barSign->GetBool("Up"));
    Step();
    door->ToggleOptionsMenu();  // still going up
    EXPECT_FALSE(tile->GetBool("Down"));
    WaitForTile();

    Drag(-2.0f);
    ASSERT_TRUE(door->flungOpen());
    door->ToggleOptionsMenu();
    EXPECT_FALSE(tile->GetBool("Down"));
    // Still one: the refused requests announced nothing, neither during the drag nor after the
    // fling.
    EXPECT_EQ(Count("OptionsDown"), 1);
}

TEST_F(TitleTest, TheBackKeyQuits) {
    EXPECT_FALSE(eng::Application::quitRequested());
    BackKey();
    EXPECT_TRUE(eng::Application::quitRequested());
}

TEST_F(TitleTest, LanguagePressesCycleThroughTheSixAndRefreshTheCaptions) {
    // Written straight to the store behind the menu's back, so the press has to go on from the
    // stored value and not from a remembered one.
    eng::PlayerPrefs::SetString("language", "it");
    menu->changeLanguage();
    EXPECT_EQ(eng::PlayerPrefs::GetString("language"), "es");
    EXPECT_EQ(view->caption(View::kMusic)->text, "Música");
    EXPECT_EQ(view->button(View::kLanguage)->sprite,
              eng::Sprites::Load("Sprites/Interface/MenuButtons/Spanish_NotPressed"));
    EXPECT_EQ(view->button(View::kLanguage)->pressedSprite,
              eng::Sprites::Load("Sprites/Interface/MenuButtons/Spanish_Pressed"));
    // Five more presses after the first make six, which brings the cycle back to where it began.
    for (int i = 0; i < 5; ++i) menu->changeLanguage();
    EXPECT_EQ(eng::PlayerPrefs::GetString("language"), "it");
    eng::PlayerPrefs::SetString("language", "jp");
    menu->changeLanguage();
    EXPECT_EQ(eng::PlayerPrefs::GetString("language"), "de");
    // A code outside the cycle does not block the button: the press still moves on to a known
    // language.
    eng::PlayerPrefs::SetString("language", "pt");
    menu->changeLanguage();
    EXPECT_EQ(eng::PlayerPrefs::GetString("language"), "de");
    // One press, five more, then one each from "jp" and "pt" make eight, so each change is
    // announced once.
    EXPECT_EQ(Count("ButtonPressed"), 8);
}

TEST_F(TitleTest, AudioTogglesMuteAnyLevelAndRestoreFullAndStoreIt) {
    struct Case {
        View::Slot slot;
        eng::AudioMixer* mixer;
        const char* key;
        const char* sprite;
    };
    for (const Case c : {Case{View::kSfx, &eng::AudioMixer::effects(), "volumeSFX", "Audio_NotPressed"},
                         Case{View::kMusic, &eng::AudioMixer::music(), "volumeOST", "BGM_NotPressed"}}) {
        SCOPED_TRACE(c.key);
        // A level between mute and full shows both rules: the first click goes down to -80, and
        // the second goes up to 0, not back to -20.
        c.mixer->SetFloat("volume", -20.0f);
        view->button(c.slot)->Click();
        EXPECT_FLOAT_EQ(c.mixer->volumeDb(), -80.0f);
        EXPECT_FLOAT_EQ(eng::PlayerPrefs::GetFloat(c.key), -80.0f);
        EXPECT_EQ(view->button(c.slot)->sprite,
                  eng::Sprites::Load(std::string("Sprites/Interface/MenuButtons/") + c.sprite + "_Disabled"));
        view->button(c.slot)->Click();
        EXPECT_FLOAT_EQ(c.mixer->volumeDb(), 0.0f);
        EXPECT_FLOAT_EQ(eng::PlayerPrefs::GetFloat(c.key), 0.0f);
        EXPECT_EQ(view->button(c.slot)->sprite,
                  eng::Sprites::Load(std::string("Sprites/Interface/MenuButtons/") + c.sprite));
    }
}

TEST_F(TitleTest, AFirstStartStoresVibrationOnAndTheToggleFlipsIt) {
    // The fallback of -1 tells a stored value from a missing one, so reading 1 proves that the
    // start wrote it.
    EXPECT_EQ(eng::PlayerPrefs::GetInt("vibration", -1), 1);
    EXPECT_EQ(view->button(View::kVibration)->sprite,
              eng::Sprites::Load("Sprites/Interface/MenuButtons/Vibrate_NotPressed"));
    view->button(View::kVibration)->Click();
    EXPECT_EQ(eng::PlayerPrefs::GetInt("vibration", -1), 0);
    EXPECT_EQ(view->button(View::kVibration)->sprite,
              eng::Sprites::Load("Sprites/Interface/MenuButtons/Vibrate_NotPressed_Disabled"));
}

// The title on a local cloud of its own, nobody signed in.
class TitleSignedOut : public TitleTest {
  protected:
    void SetUp() override {
        // The cloud folder and the reset come before the title is loaded, so the scene starts
        // against this test's own cloud. TearDown goes the other way round and removes the folder
        // last, once the scene and the cloud service have let go of it.
        dir = test::UseLocalCloud("sushi-title-", "");
        platform::CloudGames::Reset();
        TitleTest::SetUp();
    }
    void TearDown() override {
        TitleTest::TearDown();
        platform::CloudGames::Reset();
        test::RemoveLocalCloud(dir);
    }
    std::filesystem::path dir;
};

TEST_F(TitleSignedOut, StatisticsSignsInAndOpensTheLeaderboardsInTheSameFrame) {
    ASSERT_NE(game::PlayConsoleManager::Instance, nullptr);
    ASSERT_FALSE(game::PlayConsoleManager::SignedIn());
    // Set only now, after the scene has started signed out, so the click is what signs the account
    // in.
    platform::LocalCloudGames::options.account = "alice";
    view->button(View::kStats)->Click();
    auto* board = platform::LeaderboardOverlay::current();
    ASSERT_NE(board, nullptr) << "the leaderboards open at once";
    // The sign-in may take some frames, up to ten here, while the leaderboards were already
    // required right after the click.
    for (int i = 0; i < 10 && !game::PlayConsoleManager::SignedIn(); ++i) Step();
    EXPECT_TRUE(game::PlayConsoleManager::SignedIn());
    board->Close();
    Step();
    EXPECT_EQ(platform::LeaderboardOverlay::current(), nullptr);
}

// "How to play" brings the lessons back and starts them at once: the game scene comes.
TEST_F(TitleTest, HowToPlayBringsTheTutorialBackAndStartsIt) {
    // Marks the lessons as done first, so that the click has something to undo. Both the stored
    // key and the static copy are checked, since the game keeps the two side by side.
    game::PrefsManager::SetTutorialDone();
    view->button(View::kHowToPlay)->Click();
    EXPECT_FALSE(eng::PlayerPrefs::HasKey("tutorialDone"));
    EXPECT_EQ(game::PrefsManager::tutorialDone, 0);
    view->button(View::kHowToPlay)->Click();  // a second press while the fade runs changes nothing
    for (int i = 0; i < 200 && eng::SceneManager::activeSceneName() != "SampleScene"; ++i) Step();
    EXPECT_EQ(eng::SceneManager::activeSceneName(), "SampleScene");
}

// The motion setting is stored, and shows greyed while motion is reduced.
TEST_F(TitleTest, TheMotionToggleStoresReducedMotion) {
    eng::Button* motion = view->button(View::kMotion);
    ASSERT_NE(motion, nullptr);
    EXPECT_FALSE(game::motion::reduced);
    motion->Click();
    EXPECT_TRUE(game::motion::reduced);
    EXPECT_EQ(eng::PlayerPrefs::GetInt("reducedMotion"), 1);
    EXPECT_EQ(motion->sprite->name(), "Motion_NotPressed_Disabled");
    // The setting also reaches the game's movement: a spin of 10 is scaled by kCalmSpin while
    // motion is reduced.
    EXPECT_FLOAT_EQ(game::motion::Spin(10.0f), 10.0f * game::motion::kCalmSpin);
    // The second click checks the way back and also leaves the static flag as the test found it.
    motion->Click();
    EXPECT_FALSE(game::motion::reduced);
    EXPECT_EQ(eng::PlayerPrefs::GetInt("reducedMotion"), 0);
}

TEST_F(TitleTest, TheOptionsMenuDownInTwoLanguages) {
    WithScreenshots();
    Save("title_at_rest.png");
    door->ToggleOptionsMenu();
    WaitForTile();
    Save("title_options_en.png");
    // "es" is stored so that a single press lands on "jp", whose captions need glyphs outside the
    // Latin alphabet.
    eng::PlayerPrefs::SetString("language", "es");
    menu->changeLanguage();  // "jp"
    EXPECT_EQ(view->caption(View::kHowToPlay)->text, "遊び方");
    Step(2);
    Save("title_options_jp.png");
}

// Settings met at a start.
class TitleStartTest : public FrontScreen {};

TEST_F(TitleStartTest, AStoredMutedMusicStartsMutedWithTheDisabledButton) {
    // Stored before Load, because these values are read when the scene starts. Only the music is
    // muted, so the effects must come up at 0 with their normal button.
    eng::PlayerPrefs::SetFloat("volumeOST", -80.0f);
    eng::PlayerPrefs::SetInt("vibration", 0);
    Load("TestConcurrentAnimations");
    View* view = game::PortaScript::current->optionsMenu->gameObject()->GetComponent<View>();
    EXPECT_FLOAT_EQ(eng::AudioMixer::music().volumeDb(), -80.0f);
    EXPECT_FLOAT_EQ(eng::AudioMixer::effects().volumeDb(), 0.0f);
    EXPECT_EQ(view->button(View::kMusic)->sprite,
              eng::Sprites::Load("Sprites/Interface/MenuButtons/BGM_NotPressed_Disabled"));
    EXPECT_EQ(view->button(View::kSfx)->sprite,
              eng::Sprites::Load("Sprites/Interface/MenuButtons/Audio_NotPressed"));
    EXPECT_EQ(view->button(View::kVibration)->sprite,
              eng::Sprites::Load("Sprites/Interface/MenuButtons/Vibrate_NotPressed_Disabled"));
}

TEST_F(TitleStartTest, AStoredLanguageOutsideTheSixShowsEnglish) {
    // An unknown code changes what is shown but not what is stored: the captions and the flag
    // button fall back to English, and the stored value is left alone.
    eng::PlayerPrefs::SetString("language", "pt");
    Load("TestConcurrentAnimations");
    View* view = game::PortaScript::current->optionsMenu->gameObject()->GetComponent<View>();
    EXPECT_EQ(view->caption(View::kSfx)->text, "Sounds");
    EXPECT_EQ(view->button(View::kLanguage)->sprite,
              eng::Sprites::Load("Sprites/Interface/MenuButtons/English_NotPressed"));
    EXPECT_EQ(eng::PlayerPrefs::GetString("language"), "pt");  // what was stored stays
}

class DeathTest : public FrontScreen {
  protected:
    void SetUp() override {
        FrontScreen::SetUp();
        // The language and the stopped clock are both set before the load, so the scene meets them
        // as it starts.
        eng::PlayerPrefs::SetString("language", "jp");
        eng::Time::SetTimeScale(0.0f);  // as the game leaves it
        Load("GameOver");
        writing = game::StartWritingsGameOver::current;
        ASSERT_NE(writing, nullptr);
        ap = writing->audioPlayer.Get();
        ASSERT_NE(ap, nullptr);
    }
    game::StartWritingsGameOver* writing = nullptr;
    game::AudioPlayer* ap = nullptr;
};

TEST_F(DeathTest, TheDeathTrackStartsAtTheZoneAndTapsCountOnlyAfterTheLanding) {
    // SetUp left the clock at 0, so the scene itself has set it running again; the writing needs
    // that to fall.
    EXPECT_FLOAT_EQ(eng::Time::timeScale(), 1.0f);
    EXPECT_NE(ap->ost->clip, ap->deathOST);
    WithScreenshots();
    Step(6);
    Save("death_falling.png");
    // A tap before the landing does nothing.
    Tap(writing->transform().position());
    Tap({0.0f, -4.0f});
    EXPECT_EQ(eng::SceneManager::activeSceneName(), "GameOver");
    // The object that takes the taps is inactive until the landing, which is why the two taps
    // above lead nowhere.
    EXPECT_FALSE(writing->touchController->activeSelf());
    // Shared by both waits: the track must start within 300 frames, and the landing must come
    // within 600 counted from the same point.
    int frames = 0;
    while (ap->ost->clip != ap->deathOST && frames < 300) Step(), ++frames;
    EXPECT_EQ(ap->ost->clip, ap->deathOST);
    // The track starts on reaching the zone and not on a timer: by now the writing is less than
    // its own height above the zone's position.
    EXPECT_LT(writing->transform().position().y,
              content::death::kTriggerZone.y + content::death::kWritingSize.y);
    // Checked between the two waits to fix the order: the music starts first, the landing follows.
    EXPECT_FALSE(writing->landed());
    while (!writing->landed() && frames < 600) Step(), ++frames;
    ASSERT_TRUE(writing->landed());
    EXPECT_TRUE(writing->touchController->activeSelf());
    EXPECT_TRUE(writing->toccaAnimator->enabled());
    StepSeconds(1.0f);
    Save("death_landed.png");
    // After the landing a tap counts wherever it falls, not only on the writing.
    Tap({-2.0f, 3.5f});  // beside the writing
    for (int i = 0; i < 200 && eng::SceneManager::activeSceneName() == "GameOver"; ++i) Step();
    EXPECT_EQ(eng::SceneManager::activeSceneName(), "TestConcurrentAnimations");
}

TEST_F(DeathTest, ThePromptIsInTheStoredLanguage) {
    Step();
    // The text component sits on the first child of tocca, not on tocca itself. SetUp stored "jp"
    // before the load, so the prompt is expected in Japanese.
    auto* t = writing->tocca->GetChild(0)->GetComponent<eng::Text>();
    EXPECT_EQ(t->text, "タップして続ける");
}

}  // namespace
