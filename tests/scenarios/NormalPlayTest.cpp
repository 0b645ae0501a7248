/*
 * Plays the normal mode in a live scene and checks what happens to the hunger bar, the clock, the
 * counter and the mode by reading state and counting events. A test prepares one situation by
 * serving a chosen plate, raising an event or writing a field, then taps or steps until the result
 * is due. Results of TriggerEvent are read at once, while things that take time are awaited in
 * loops with a cap on their steps, so a missing result fails an assertion instead of hanging. The
 * endings by hunger share RunOut, which needs a Step after it.
 */
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/core/LabelView.h"
#include "game/core/Templates.h"
#include "game/dishes/EffectPool.h"
#include "game/modes/ContinueView.h"
#include "tests/scenarios/GameScene.h"

using eng::Vec2;

namespace {

class NormalPlay : public test::GameScene {};

TEST_F(NormalPlay, TheFirstActionStartsTheBar) {
    EXPECT_EQ(Mode(), "NormalGameMode");
    EXPECT_EQ(Count("NormalMode"), 0);  // the first visit announces nothing
    const float before = Bar()->value();
    StepSeconds(2.0f);
    // No plate has been touched yet, so two seconds of stepping must leave the bar where it was.
    EXPECT_FLOAT_EQ(Bar()->value(), before);
    Tap(At(gm->centerDish()));
    EXPECT_EQ(Count("NormalMode"), 1);
    EXPECT_FALSE(gm->firstTime());
    StepSeconds(1.0f);
    EXPECT_LT(Bar()->value(), before + 0.8f);
}

// The banners wait in the pool with their words, so the pass ahead renders their pop's sizes.
TEST_F(NormalPlay, TheBannersWaitingInThePoolCarryTheWordsTheyShow) {
    for (const eng::TemplateKey* key : {&game::templates::kLevelUpBanner, &game::templates::kFrenzyCallout}) {
        // Fetched before the event is raised, so the checks below can tell that this very object
        // is the one shown, not another from the pool.
        eng::GameObject* waiting = game::EffectPool::Next(*key);
        ASSERT_NE(waiting, nullptr) << key->str();
        const eng::Text* t = game::LabelView::TextOf(waiting);
        ASSERT_NE(t, nullptr) << key->str();
        EXPECT_FALSE(t->text.empty()) << key->str();
        // A copy, because the event could rewrite the text in place and a reference would then
        // compare equal to itself.
        const std::string words = t->text;
        // Each banner has its own event: LevelIncremented shows the level-up banner, FrenzyMode
        // the frenzy callout. No Step follows, so the object must be active by the time the call
        // returns.
        game::EventManager::TriggerEvent(*key == game::templates::kLevelUpBanner
                                             ? game::events::LevelIncremented
                                             : game::events::FrenzyMode);
        EXPECT_TRUE(waiting->activeSelf()) << key->str();
        EXPECT_EQ(t->text, words) << key->str();
    }
}

// The gap to the next level grows by one stack each time: 1, then 1+2=3, 3+3=6 and 6+4=10. Those
// four rises leave _currLevel at 5, so the count of levels starts at 1.
TEST_F(NormalPlay, LevelsRiseAtTheFirstThirdSixthAndTenthFullStack) {
    gm->SetShowContinue(true);  // full stacks still count, but neither push nor start a frenzy
    std::vector<int> levelUps;
    for (int full = 1; full <= 10; ++full) {
        // Read on both sides of a single full stack with no Step between, which ties a rise to the
        // stack that caused it.
        const int before = Count("LevelIncremented");
        game::EventManager::TriggerEvent(game::events::StackFull);
        if (Count("LevelIncremented") > before) levelUps.push_back(full);
    }
    EXPECT_EQ(levelUps, (std::vector<int>{1, 3, 6, 10}));
    EXPECT_EQ(Normal()->_currLevel, 5);
}

TEST_F(NormalPlay, WasabiSlowsTheClockToHalfForOneAndAHalfSecondsOfGameTime) {
    game::Sushi* s = ServeOn(game::ServingSpot::Center, true, false);
    ASSERT_NE(s, nullptr);
    Tap(At(gm->centerDish()));
    EXPECT_FLOAT_EQ(eng::Time::timeScale(), 0.5f);
    EXPECT_TRUE(gm->wasabiStun()->activeSelf());
    const double t0 = eng::Time::time;
    // The wait ends as soon as the scale is back at 1. At half speed the 1.5 seconds measured on
    // the game clock last about 3 seconds of real time, and the 600 steps are only a limit.
    for (int i = 0; i < 600 && eng::Time::timeScale() != 1.0f; ++i) Step();
    EXPECT_FLOAT_EQ(eng::Time::timeScale(), 1.0f);
    EXPECT_NEAR(eng::Time::time - t0, 1.5, 0.05);
    EXPECT_FALSE(gm->wasabiStun()->activeSelf());
}

TEST_F(NormalPlay, TeaFreezesTheCounterUntilTheCupIsTapped) {
    auto* cup = dynamic_cast<game::TeaCup*>(gm->teaCup.Get());
    ASSERT_NE(cup, nullptr);
    EXPECT_GE(cup->_neededDishes, 20);
    EXPECT_LT(cup->_neededDishes, 40);
    // One short of the target, so the next plate eaten brings the request: with 27 needed the
    // count is set to 26 and the tap makes it 27.
    cup->_accumulatedDishes = cup->_neededDishes - 1;
    Tap(At(gm->centerDish()));
    ASSERT_EQ(Count("DrinkTea"), 1);
    EXPECT_TRUE(cup->requestShown());
    // Waits until the centre spot holds a plate that no longer takes touches. Testing the spot
    // first matters, since it is empty for a while after its plate was eaten.
    for (int i = 0; i < 300 && !(gm->centerDish() && gm->centerDish()->touchAreaEnabled() == false); ++i)
        Step();
    // Plates refuse fingers until the tea is drunk.
    for (int i = 0; i < 120 && !gm->leftDish(); ++i) Step();
    // Tapped while the request is up: the plate must survive. The same tap after the cup has been
    // drunk must remove it, which shows that the request was what held it back.
    Tap(At(gm->leftDish()));
    EXPECT_FALSE(gm->leftDish()->destroyed);
    Tap(cup->gameObject()->transform().position());
    EXPECT_EQ(Count("TeaDrank"), 1);
    EXPECT_FALSE(cup->requestShown());
    Tap(At(gm->leftDish()));
    // Either an empty spot or a plate already marked destroyed counts as eaten.
    EXPECT_TRUE(!gm->leftDish() || gm->leftDish()->destroyed);
}

TEST_F(NormalPlay, ATeaRequestIsDroppedWithEighteenPlatesStacked) {
    auto* cup = dynamic_cast<game::TeaCup*>(gm->teaCup.Get());
    // Puts pooled plates straight onto the stack instead of eating eighteen, so neither the bar
    // nor the tea count is disturbed on the way.
    for (int i = 0; i < 18; ++i) gm->dishStack->dishes.emplace_back(gm->dishStack->pooledObjects[i].Get());
    cup->_accumulatedDishes = cup->_neededDishes - 1;
    Tap(At(gm->centerDish()));
    EXPECT_EQ(Count("DrinkTea"), 1);
    EXPECT_FALSE(cup->requestShown());
    EXPECT_EQ(cup->_accumulatedDishes, 0);  // the count has restarted anyway
}

// Runs the bar out and returns once the offer (or the game over) has been decided.
void RunOut(test::GameScene& t, game::GameManager* gm) {
    (void)t;
    // The bar stands still until the first action, so the game has to be started before it can run
    // out. Nothing is stepped here: callers step a frame before they look for the offer or the
    // end.
    gm->TakeFirstAction();
    game::EventManager::TriggerEvent(game::events::NormalMode);
    gm->hungerBar->SetValue(0.0f);
}

TEST_F(NormalPlay, TheContinueOfferRewardsAndResumesWithTheBarAtHalf) {
    WaitForVideo();
    // The offer depends on a loaded video, so without this the run-out would end the meal and the
    // checks below would fail for the wrong reason.
    ASSERT_TRUE(game::AdShowScript::Instance->rewardedVideoLoaded);
    const int score = gm->score->_numericScore;
    RunOut(*this, gm);
    Step();
    EXPECT_EQ(Count("ContinueMenu"), 1);
    EXPECT_TRUE(gm->showContinue());
    EXPECT_FLOAT_EQ(eng::Time::timeScale(), 0.0f);
    StepSeconds(1.0f);  // the panel comes down in real time
    game::NormalGameMode* normal = Normal();
    // The panel must have arrived and its countdown begun before the button is pressed.
    ASSERT_TRUE(normal->decrement);
    normal->continueView()->watch->Click();
    for (int i = 0; i < 900 && Count("Resume") == 0; ++i) Step();
    EXPECT_EQ(Count("Resume"), 1);
    EXPECT_FLOAT_EQ(eng::Time::timeScale(), 1.0f);
    // Watching to the end refills the bar to half of its maximum, leaves the score alone and
    // raises no GameOver.
    EXPECT_NEAR(Bar()->value(), Bar()->maxValue() * 0.5f, 0.1f);
    EXPECT_FALSE(gm->showContinue());
    EXPECT_EQ(gm->score->_numericScore, score);
    EXPECT_EQ(Count("GameOver"), 0);
    // A second run-out goes straight to the end.
    gm->hungerBar->SetValue(0.0f);
    for (int i = 0; i < 10 && Count("GameOver") == 0; ++i) Step();
    // The loop stops at the first GameOver; these frames let the game-over state raise its own.
    Step(3);
    EXPECT_EQ(Count("ContinueMenu"), 1);
    EXPECT_EQ(Count("GameOver"), 2);  // the mode's and the game-over state's own
    EXPECT_EQ(Mode(), "GameOver");
}

// One way for a meal to end without a resume: how the local video behaves, whether the device is
// offline, and which button of the offer is pressed. With both decline and watch false, an offer
// is left to time out.
struct EndCase {
    const char* name;
    platform::LocalRewardedVideo::Mode ads;
    bool offline;
    bool decline;
    bool watch;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in ::testing::Test a
// second time beside the one from GameScene.
class EndsWithoutContinue : public test::GameScene, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndsWithoutContinue, TheMealEnds) {
    const EndCase& c = GetParam();
    platform::LocalRewardedVideo::SetMode(c.ads);
    eng::Application::SetOffline(c.offline);
    // Time for the chosen video mode and the offline state to take effect before the bar is
    // emptied.
    StepSeconds(2.0f);
    RunOut(*this, gm);
    Step();
    // The offer is optional here, as a case without a usable video may go straight to the end.
    // Whichever path is taken, the checks after the wait are the same.
    if (Count("ContinueMenu") == 1) {
        StepSeconds(1.0f);
        game::NormalGameMode* normal = Normal();
        if (c.decline) normal->continueView()->decline->Click();
        if (c.watch) normal->continueView()->watch->Click();
    }
    for (int i = 0; i < 1800 && Mode() != "GameOver"; ++i) Step();
    EXPECT_EQ(Mode(), "GameOver");
    EXPECT_EQ(Count("Resume"), 0);
    EXPECT_EQ(Count("GameOver"), 2);  // the mode's and the game-over state's own
    EXPECT_FLOAT_EQ(eng::Time::timeScale(), 0.0f);
}

// The name of a case becomes part of the test's name, so it must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(
    Cases, EndsWithoutContinue,
    ::testing::Values(EndCase{"Declined", platform::LocalRewardedVideo::Mode::Reward, false, true, false},
                      EndCase{"TimeBarRunsOut", platform::LocalRewardedVideo::Mode::Reward, false, false,
                              false},
                      EndCase{"ClosedEarly", platform::LocalRewardedVideo::Mode::Close, false, false, true},
                      EndCase{"NoVideo", platform::LocalRewardedVideo::Mode::Fail, false, false, false},
                      EndCase{"Offline", platform::LocalRewardedVideo::Mode::Reward, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NormalPlay, ADeadlyCounterPlateFadesToTheDeathSceneEvenWithAContinueReady) {
    WaitForVideo();
    game::Sushi* s = ServeOn(game::ServingSpot::Left, false, true);
    ASSERT_NE(s, nullptr);
    bool deathLoaded = false;
    eng::SceneManager::RegisterScene("GameOver", [&] {
        deathLoaded = true;
        game::EventManager::CreateHost();
    });
    Tap(At(gm->leftDish()));
    EXPECT_FLOAT_EQ(eng::Time::timeScale(), 0.0f);
    for (int i = 0; i < 600 && !deathLoaded; ++i) Step();
    EXPECT_TRUE(deathLoaded);
    // A video was ready, so the missing offer is due to the deadly plate and not to a lack of
    // anything to show.
    EXPECT_EQ(Count("ContinueMenu"), 0);
}

}  // namespace
