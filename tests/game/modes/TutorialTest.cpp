#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "content/Content.h"
#include "engine/anim/Animator.h"
#include "engine/assets/Prefabs.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/EventManager.h"
#include "game/core/Templates.h"
#include "game/dishes/ChefServeAnimationScript.h"
#include "game/dishes/ConveyorBelt.h"
#include "game/dishes/Paffe.h"
#include "game/dishes/PowerUp.h"
#include "game/dishes/Sushi.h"
#include "game/dishes/SushiFactory.h"
#include "game/frontend/AudioPlayer.h"
#include "game/gamestate/GameManager.h"
#include "game/gamestate/HungerBar.h"
#include "game/input/TouchController.h"
#include "game/modes/DialogManager.h"
#include "game/modes/TeaCup.h"
#include "game/modes/TutorialGameMode.h"
#include "game/persistence/PrefsManager.h"
#include "game/persistence/TextTable.h"
#include "tests/support/CaseName.h"
#include "tests/support/GameWorld.h"
#include "tests/support/Screenshots.h"

using eng::Vec2;
using game::TutorialGameMode;

namespace {

// The game scene from a blank settings store, entered as the scene fader would let it in.
class TutorialScene : public test::GameWorld {
  protected:
    void SetUp() override {
        GameWorld::SetUp();
        game::PrefsManager::ResetStatics();
        content::RegisterAll();
        // The bus outlives the scene, and so do these ears.
        Listen({"TutorialMode", "NormalMode", "DialogPressed", "SushiTapped", "SushiSwiped", "TeaTapped",
                "TeaDrank", "ToggleBelt", "PaffeTapped", "FrenzyMode", "FlyingSushiMode",
                "FlyingSushiDestroy", "LivesExhausted"});
    }
    // Loads the game scene and lets it in, as the scene fader does once the scene is uncovered.
    void Enter(const std::string& lang) {
        eng::PlayerPrefs::SetString("language", lang);
        eng::SceneManager::LoadScene("SampleScene");
        Step(2);
        gm = game::GameManager::current;
        ASSERT_NE(gm, nullptr);
        heard.clear();
        game::EventManager::TriggerEvent(game::events::FadeOutFinished);
        Step();
    }
    // Whether any of the tutorial's handlers is on the channel.
    bool TutorialListensTo(const char* name) const {
        const game::Event* channel = game::EventManager::Instance->FindChannel(game::EventName{name});
        if (!channel) return false;
        for (const game::Listener& l : channel->listeners)
            if (l.owner() == Tut()) return true;
        return false;
    }

    std::string Mode() const { return gm->flow()->currentStateName(); }
    TutorialGameMode* Tut() const { return gm->flow()->GetBehaviour<TutorialGameMode>(); }
    game::DialogManager* Box() const {
        eng::GameObject* b = Tut()->dialogBox.Get();
        return b ? b->GetComponent<game::DialogManager>() : nullptr;
    }
    bool BoxReady() const {
        game::DialogManager* b = Box();
        return b && b->touchAreaEnabled();
    }
    game::Sushi* Plate() const {
        game::Sushi* s = Tut()->globalSushi.Get();
        return s && !s->destroyed ? s : nullptr;
    }
    Vec2 At(const game::Sushi* s) const { return s->piece()->transform().position(); }
    game::TeaCup* Cup() const { return dynamic_cast<game::TeaCup*>(gm->teaCup.Get()); }
    game::Paffe* PowerUp() const {
        eng::GameObject* root = Tut()->paffe.Get();
        return root ? root->GetChild(0)->GetComponent<game::Paffe>() : nullptr;
    }
    game::SushiCreator* Dish() const { return gm->_sushiFactory->creator("dish"); }

    template <typename Pred>
    bool StepUntil(Pred done, int frames = 1200) {
        for (int f = 0; f < frames && !done(); ++f) Step();
        return done();
    }

    // Reads the box that is up, as a player does: waits until it can be tapped and taps it.
    void Read() {
        ASSERT_TRUE(StepUntil([&] { return BoxReady(); })) << "no box after " << read.size() << " boxes";
        read.push_back(Box()->text()->text);
        Tap(Tut()->dialogBox->transform().position());
    }
    void Read(int boxes) {
        for (int b = 0; b < boxes; ++b) Read();
    }
    // The box that is up, once it can be read, is the one for this id.
    void ExpectBoxFor(const char* id) {
        ASSERT_TRUE(StepUntil([&] { return BoxReady(); })) << "waiting for " << id;
        EXPECT_EQ(Box()->text()->text, texts.Get(id, language)) << id;
    }
    // Waits for the plate the chef serves for the lesson.
    game::Sushi* LessonPlate() {
        StepUntil([&] { return Plate() && Plate()->touchAreaEnabled() && !gm->chef->IsAnimating(); });
        return Plate();
    }
    // The plate is refused both gestures while its lesson has not begun.
    void ExpectUntouchable(game::Sushi* s) {
        const int tapped = Count("SushiTapped"), swiped = Count("SushiSwiped");
        Tap(At(s));
        Swipe(At(s), At(s) + Vec2{1.5f, 0.3f});
        Step(5);
        EXPECT_EQ(Count("SushiTapped"), tapped);
        EXPECT_EQ(Count("SushiSwiped"), swiped);
        EXPECT_FALSE(s->destroyed);
        EXPECT_FALSE(s->isSwiped);
    }

    // Plays the lessons up to the frenzy: eat, swipe the wasabi, swipe the fugu.
    void PlayCounterLessons() {
        Read(2);  // welcome
        game::Sushi* plain = LessonPlate();
        ASSERT_NE(plain, nullptr);
        EXPECT_FALSE(plain->hasWasabi);
        EXPECT_FALSE(plain->isDeadly);
        ExpectUntouchable(plain);
        Read();  // tut_tap_0
        ASSERT_TRUE(Tut()->tapText);
        Swipe(At(plain), At(plain) + Vec2{1.5f, 0.3f});
        EXPECT_EQ(Count("SushiSwiped"), 0) << "the plain plate may only be eaten";
        Tap(At(plain));
        EXPECT_EQ(Count("SushiTapped"), 1);
        Step();
        EXPECT_FALSE(Tut()->tapText);

        Read(1);  // tut_swipe_was_0
        game::Sushi* wasabi = LessonPlate();
        ASSERT_NE(wasabi, nullptr);
        EXPECT_TRUE(wasabi->hasWasabi);
        ExpectUntouchable(wasabi);
        Read();  // tut_swipe_was_1
        ASSERT_TRUE(Tut()->swipeText);
        Tap(At(wasabi));
        EXPECT_EQ(Count("SushiTapped"), 1) << "the wasabi plate may only be swiped";
        Swipe(At(wasabi), At(wasabi) + Vec2{1.5f, 0.3f});
        EXPECT_EQ(Count("SushiSwiped"), 1);
        Step();
        EXPECT_FALSE(Tut()->swipeText);

        Read(3);  // tut_swipe_fugu_0 to 2
        game::Sushi* fugu = LessonPlate();
        ASSERT_NE(fugu, nullptr);
        EXPECT_EQ(fugu->name, "Fugu");
        EXPECT_TRUE(fugu->isDeadly);
        EXPECT_FALSE(fugu->hasWasabi);
        ExpectUntouchable(fugu);
        Read();  // tut_swipe_fugu_3
        Tap(At(fugu));
        EXPECT_EQ(Count("SushiTapped"), 1) << "the fugu may only be swiped";
        EXPECT_EQ(Count("LivesExhausted"), 0);
        Swipe(At(fugu), At(fugu) + Vec2{1.5f, 0.3f});
        EXPECT_EQ(Count("SushiSwiped"), 2);
    }

    // The frenzy: the table plates are eaten until the timer runs out and the chef speaks again.
    void PlayFrenzy() {
        Read(2);  // tut_piattone_0 and 1; the second sends the game into the frenzy
        ASSERT_TRUE(StepUntil([&] { return Mode() == "FrenzyGameMode"; }));
        const int tappedBefore = Count("SushiTapped");
        bool boxUp = false;
        const bool back = StepUntil(
            [&] {
                boxUp = boxUp || (Mode() == "FrenzyGameMode" && BoxReady());
                for (auto& obj : gm->_sushiFactory->pooledObjects) {
                    if (!obj || !obj->activeSelf()) continue;
                    game::Sushi* s = obj->GetComponentInChildren<game::Sushi>();
                    if (s && !s->destroyed && s->servingSpot == game::ServingSpot::Table &&
                        s->touchAreaEnabled()) {
                        Tap(At(s));
                        break;
                    }
                }
                return Mode() == "TutorialGameMode";
            },
            1800);
        ASSERT_TRUE(back) << "mode " << Mode();
        EXPECT_GT(Count("SushiTapped"), tappedBefore) << "table plates eaten";
        EXPECT_FALSE(boxUp) << "the chef is quiet while the frenzy runs";
    }

    game::GameManager* gm = nullptr;
    std::string language = "en";
    game::TextTable texts;
    std::vector<std::string> read;
};

// The whole tutorial, in one of the languages, played through the touch path.
// A pause is the player's, not the lesson's: the bar stays as it was, and the lesson's frenzy,
// paused while its timer runs, still runs out and hands back to the chef.
TEST_F(TutorialScene, APauseNeitherStartsTheBarNorStopsTheLessonsFrenzyForGood) {
    Listen({"WoodenTableSpawned"});
    Enter("en");
    game::HungerBar* bar = gm->hungerBar.Get();
    auto pauseAndResume = [&] {
        BackKey();
        ASSERT_TRUE(gm->paused());
        StepSeconds(1.0f);
        BackKey();
        ASSERT_FALSE(gm->paused());
    };
    const float still = bar->value();
    pauseAndResume();
    StepSeconds(1.0f);
    EXPECT_FALSE(bar->_decreaseTime);
    EXPECT_FLOAT_EQ(bar->value(), still);

    PlayCounterLessons();
    Read(2);  // into the frenzy
    ASSERT_TRUE(StepUntil([&] { return Count("WoodenTableSpawned") == 1; }));
    pauseAndResume();
    EXPECT_TRUE(bar->_decreaseTime);
    EXPECT_TRUE(StepUntil([&] { return Mode() == "TutorialGameMode"; }, 900)) << "stuck in " << Mode();
}

class TutorialRun : public TutorialScene, public ::testing::WithParamInterface<const char*> {};

TEST_P(TutorialRun, TeachesEveryLessonInOrderThenHandsOverToNormalPlay) {
    language = GetParam();
    texts.ParseDialogues("Text/DialoguesChef", "DIALOGUE_ID");
    Enter(language);
    ASSERT_EQ(Mode(), "TutorialGameMode");
    EXPECT_TRUE(gm->isTutorial());
    EXPECT_EQ(Count("TutorialMode"), 1);
    EXPECT_EQ(gm->audioPlayer->ost->clip, gm->audioPlayer->tutorialOST);

    PlayCounterLessons();
    PlayFrenzy();

    // Tea: the request is up while the chef explains it; a tap on the cup counts only after.
    Read(2);  // tut_te_0, tut_te_1
    ASSERT_TRUE(StepUntil([&] { return BoxReady(); }));
    EXPECT_TRUE(Cup()->requestShown());
    const Vec2 cupEdge = Cup()->gameObject()->transform().position() + Vec2{0.22f, 0.0f};  // clear of the box
    Tap(cupEdge);
    EXPECT_EQ(Count("TeaTapped"), 1);
    EXPECT_EQ(Count("TeaDrank"), 0) << "the lesson has not begun";
    EXPECT_TRUE(Cup()->requestShown());
    Read();  // tut_te_2
    Tap(Cup()->gameObject()->transform().position());
    EXPECT_EQ(Count("TeaDrank"), 1);
    EXPECT_FALSE(Cup()->requestShown());

    // The power-up rides in dead, the belt stops under it while the chef talks.
    Read(2);  // tut_sushi_nastro_0, 1
    ASSERT_TRUE(PowerUp());
    EXPECT_FALSE(PowerUp()->touchAreaEnabled());
    ASSERT_TRUE(StepUntil([&] { return BoxReady(); }));
    EXPECT_EQ(Count("ToggleBelt"), 1);
    const float stoppedAt = Tut()->paffe->transform().position().x;
    EXPECT_LE(stoppedAt, TutorialGameMode::kPaffeLessonX);
    Read(2);  // tut_paffe_0, 1
    EXPECT_FLOAT_EQ(Tut()->paffe->transform().position().x, stoppedAt);
    Read();  // tut_paffe_2: the belt runs again, the power-up is live
    EXPECT_EQ(Count("ToggleBelt"), 2);
    EXPECT_TRUE(PowerUp()->touchAreaEnabled());

    // Left alone it rides off the screen; a fresh one takes its place at the belt's entry.
    // (A new object may take the old one's memory: the first is known by its handle going dead.)
    const eng::Ref<eng::GameObject> first = Tut()->paffe;
    ASSERT_TRUE(StepUntil([&] { return !first && Tut()->paffe; }, 1800));
    const Vec2 entry = Tut()->paffe->transform().position();
    EXPECT_NEAR(entry.x, game::ConveyorBelt::kEntryPoint.x, 0.05f);
    EXPECT_FLOAT_EQ(entry.y, game::ConveyorBelt::kEntryPoint.y);
    EXPECT_TRUE(PowerUp()->touchAreaEnabled());
    ASSERT_TRUE(StepUntil([&] { return Tut()->paffe->transform().position().x < 1.5f; }, 900));
    Tap(PowerUp()->gameObject()->transform().position());
    EXPECT_EQ(Count("PaffeTapped"), 1);

    // The flying plates: the first few are caught, the rest fall off; the chef waits until the last is gone.
    ASSERT_TRUE(StepUntil([&] { return Mode() == "FlyingSushiMode"; }));
    constexpr int kCatches = 3;
    const int tappedBefore = Count("SushiTapped");
    const bool spoke = StepUntil(
        [&] {
            for (size_t n = 0;
                 n < gm->sushiFalling().size() && Count("SushiTapped") - tappedBefore < kCatches; ++n) {
                eng::GameObject* root = gm->sushiFalling()[n].Get();
                game::Sushi* s = root ? root->GetComponentInChildren<game::Sushi>() : nullptr;
                if (!s || s->destroyed || !s->isTapEnabled || !s->touchAreaEnabled()) continue;
                Tap(At(s));
                break;
            }
            const bool plateLeft = [&] {
                for (auto& ref : gm->sushiFalling())
                    if (ref && ref->activeSelf()) return true;
                return false;
            }();
            if (Box()) {
                EXPECT_FALSE(plateLeft) << "the last box came before every plate was gone";
            }
            return BoxReady();
        },
        3600);
    ASSERT_TRUE(spoke) << "mode " << Mode() << " falling " << gm->sushiFallingNum() << " thrown "
                       << gm->sushiFalling().size() << " returnFromAir " << gm->returnFromAir();
    EXPECT_EQ(Count("SushiTapped") - tappedBefore, kCatches);
    EXPECT_GT(static_cast<int>(gm->sushiFalling().size()), kCatches) << "some plates fell off the screen";
    EXPECT_EQ(gm->sushiFallingNum(), 1);
    EXPECT_FALSE(gm->isTutorial());
    ExpectBoxFor("tut_end_0");
    Read();

    // Done: normal play with a fresh game's odds, and the tutorial remembered.
    ASSERT_TRUE(StepUntil([&] { return Mode() == "NormalGameMode"; }));
    EXPECT_EQ(Dish()->wasabiSushiSpawnPercentage, 20);
    EXPECT_EQ(Dish()->deadlyFuguSushiSpawnPercentage, 50);
    EXPECT_EQ(eng::PlayerPrefs::GetInt("tutorialDone", 0), 1);
    EXPECT_FALSE(gm->isTutorial());

    std::vector<std::string> expected;
    for (const char* id : TutorialGameMode::kDialogueIds) expected.push_back(texts.Get(id, language));
    EXPECT_EQ(read, expected);
    EXPECT_EQ(Count("DialogPressed"), 20);

    // The next game passes straight through.
    heard.clear();
    Enter(language);
    ASSERT_TRUE(StepUntil([&] { return Mode() == "NormalGameMode"; }, 30));
    EXPECT_EQ(Count("TutorialMode"), 1);
    EXPECT_FALSE(Tut()->dialogBox);
}

INSTANTIATE_TEST_SUITE_P(Languages, TutorialRun, ::testing::Values("en", "jp"),
                         [](const auto& i) { return test::CaseName(i.param); });

// One box on its own: it takes a single tap, and only once it has come in.
class DialogBox : public test::GameWorld {
  protected:
    void SetUp() override {
        GameWorld::SetUp();
        content::RegisterAll();
        eng::CreateGameObject("TouchController")->AddComponent<game::TouchController>();
        Listen({"DialogPressed"});
    }

  public:
    void Out() { ++outs; }
    int outs = 0;
};

TEST_F(DialogBox, TakesOneTapBetweenItsEntranceAndItsExit) {
    eng::GameObject* box = eng::Prefabs::Instantiate(game::templates::kDiaologueBoxer);
    auto* manager = box->GetComponent<game::DialogManager>();
    manager->onOut = game::Listener::Of<&DialogBox::Out>(this);
    eng::Ref<eng::GameObject> alive(box);
    const Vec2 at = box->transform().position();
    Tap(at);  // still sliding in
    EXPECT_EQ(Count("DialogPressed"), 0);
    for (int f = 0; f < 60 && !manager->touchAreaEnabled(); ++f) Step();
    ASSERT_TRUE(manager->touchAreaEnabled());
    EXPECT_EQ(outs, 0);
    Tap(at);
    EXPECT_EQ(Count("DialogPressed"), 1);
    EXPECT_EQ(outs, 1) << "the next step starts as the box begins to leave";
    Tap(at);
    EXPECT_EQ(Count("DialogPressed"), 1);
    ASSERT_TRUE(alive);
    StepSeconds(0.5f);
    EXPECT_FALSE(alive);
    EXPECT_EQ(outs, 1);
}

// The chef goes on talking in one box: the next box takes the leaving one's place at once, and
// only its words change; the paper never slides out and in between two lines.
TEST_F(TutorialScene, OneBoxChangesItsWordsInPlace) {
    Enter("en");
    ASSERT_TRUE(StepUntil([&] { return BoxReady(); }));
    eng::Ref<eng::GameObject> first(Tut()->dialogBox.Get());
    const std::string before = Box()->text()->text;
    Tap(Tut()->dialogBox->transform().position());
    Step();
    ASSERT_TRUE(Tut()->dialogBox);
    EXPECT_NE(Tut()->dialogBox.Get(), first.Get());
    EXPECT_FALSE(first) << "the leaving box is gone at once";
    eng::Animator* a = Tut()->dialogBox->GetComponent<eng::Animator>();
    EXPECT_TRUE(a->IsInState("Swap")) << a->currentStateName();
    EXPECT_FLOAT_EQ(Tut()->dialogBox->GetChild(0)->transform().localPosition().x, 0.0f)
        << "the paper stays put";
    ASSERT_TRUE(StepUntil([&] { return BoxReady(); }));
    EXPECT_NE(Box()->text()->text, before);
}

// The skip button leaves the lessons for good: they count as done and a fresh game begins.
TEST_F(TutorialScene, TheSkipButtonStartsAFreshGameWithoutTheLessons) {
    Enter("fr");
    ASSERT_TRUE(Tut()->skipButton);
    eng::Button* skip = Tut()->skipButton->GetChild(0)->GetComponent<eng::Button>();
    ASSERT_NE(skip, nullptr);
    EXPECT_EQ(skip->gameObject()->GetChild(0)->GetComponent<eng::Text>()->text, "Passer");
    skip->Click();
    EXPECT_EQ(eng::PlayerPrefs::GetInt("tutorialDone"), 1);
    EXPECT_FALSE(Tut()->skipButton->activeSelf());
    const eng::Ref<game::GameManager> old(gm);
    ASSERT_TRUE(StepUntil([&] { return !old && game::GameManager::current; }, 300));
    gm = game::GameManager::current;
    // The fader uncovers the new game and lets it in.
    EXPECT_TRUE(StepUntil([&] { return Mode() == "NormalGameMode"; }, 300)) << Mode();
    EXPECT_TRUE(Tut()->skippedTutorial);
}

struct SkipCase {
    int stored;
    bool skips;
};

class TutorialSkip : public TutorialScene, public ::testing::WithParamInterface<SkipCase> {};

// Only a stored 1 skips; a finished tutorial shows, plays and subscribes nothing.
TEST_P(TutorialSkip, OnlyAFinishedTutorialIsPassedThrough) {
    eng::PlayerPrefs::SetInt("tutorialDone", GetParam().stored);
    Enter("en");
    Step(5);
    EXPECT_EQ(Count("TutorialMode"), 1);
    if (!GetParam().skips) {
        EXPECT_EQ(Mode(), "TutorialGameMode");
        EXPECT_TRUE(Tut()->dialogBox);
        EXPECT_TRUE(TutorialListensTo("SushiTapped"));
        return;
    }
    EXPECT_EQ(Mode(), "NormalGameMode");
    EXPECT_TRUE(Tut()->skippedTutorial);
    ASSERT_TRUE(Tut()->menuFader);
    EXPECT_EQ(Tut()->menuFader->GetComponentInChildren<eng::Image>()->color.a, 0.0f)
        << "not even a flash of dim";
    EXPECT_FALSE(gm->isTutorial());
    EXPECT_FALSE(Tut()->dialogBox);
    EXPECT_EQ(Tut()->i, 0);
    EXPECT_NE(gm->audioPlayer->ost->clip, gm->audioPlayer->tutorialOST);
    for (const char* name :
         {"SushiSwiped", "SushiTapped", "SushiSpawned", "PaffeTapped", "FlyingSushiDestroy"})
        EXPECT_FALSE(TutorialListensTo(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Stored, TutorialSkip,
                         ::testing::Values(SkipCase{1, true}, SkipCase{0, false}, SkipCase{2, false}),
                         [](const auto& i) {
                             return test::CaseName("stored " + std::to_string(i.param.stored));
                         });

// What the lessons look like: the chef speaking, and the finger showing the gesture.
class TutorialScreens : public TutorialScene, public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        render.OpenHeadless(540, 960);
        TutorialScene::SetUp();
        eng::World::Get().AddSystem(&render);
    }
    void TearDown() override {
        eng::World::Get().RemoveSystem(&render);
        render.Close();
        TutorialScene::TearDown();
    }
    void Save(const std::string& name) {
        render.DrawFrame();
        EXPECT_TRUE(render.Screenshot(test::ScreenshotPath(name)));
    }
    eng::RenderSystem render;
};

TEST_P(TutorialScreens, TheChefExplainsAndTheFingerShows) {
    language = GetParam();
    Enter(language);
    Read(2);
    ASSERT_NE(LessonPlate(), nullptr);
    ASSERT_TRUE(StepUntil([&] { return BoxReady(); }));
    Step(40);
    Save("tutorial_dialogue_" + language + ".png");
    Read();  // the tap lesson begins
    Step(8);
    Save("tutorial_dialogue_leaving_" + language + ".png");
    Step(40);
    ASSERT_TRUE(Tut()->tapText);
    Save("tutorial_finger_tap_" + language + ".png");
    Tap(At(Plate()));
    Read();
    ASSERT_NE(LessonPlate(), nullptr);
    Read();  // the wasabi lesson begins
    Step(45);
    ASSERT_TRUE(Tut()->swipeText);
    Save("tutorial_finger_swipe_" + language + ".png");
}

INSTANTIATE_TEST_SUITE_P(Languages, TutorialScreens, ::testing::Values("en", "jp"),
                         [](const auto& i) { return test::CaseName(i.param); });

}  // namespace
