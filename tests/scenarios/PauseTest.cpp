/*
 * Checks when the game may pause and resume, through the back key, the menu toggle and the notice
 * that the app was left. A pause stops game time but not the tile's travel, so tests step a second
 * between presses to let the tile arrive. Requests made while it moves, or while the continue
 * offer is up, must change nothing.
 */
#include "engine/input/AppLifecycle.h"
#include "tests/scenarios/GameScene.h"

namespace {

class Pause : public test::GameScene {
  protected:
    void SetUp() override {
        test::GameScene::SetUp();
        // Adds the menu's events to those the base scene already counts.
        Listen({"OptionsDown", "OptionsUp", "ButtonPressed"});
    }
    void TearDown() override {
        // AppLifecycle is static and one test ends with the app still away, so its state must not
        // reach the next test.
        eng::AppLifecycle::Reset();
        test::GameScene::TearDown();
    }
};

TEST_F(Pause, TheBackKeyTwiceInQuickSuccessionPausesOnce) {
    BackKey();
    BackKey();  // the tile is still coming down
    EXPECT_EQ(Count("OptionsDown"), 1);
    EXPECT_EQ(Count("ButtonPressed"), 2);  // the click sounds either way
    EXPECT_TRUE(gm->paused());
    EXPECT_FLOAT_EQ(eng::Time::timeScale(), 0.0f);
    StepSeconds(1.0f);
    BackKey();  // down now: resumes
    EXPECT_FALSE(gm->paused());
    EXPECT_FLOAT_EQ(eng::Time::timeScale(), 1.0f);
    BackKey();  // still going up: refused
    EXPECT_FALSE(gm->paused());
    EXPECT_EQ(Count("OptionsDown"), 1);
}

TEST_F(Pause, ResumingSwipesAHalfDraggedPlateAwayAndOrdersANewOne) {
    const eng::Vec2 at = At(gm->centerDish());
    // Keeps hold of this plate, since centerDish() may name another one after the resume.
    eng::Ref<game::Sushi> held = gm->centerDish();
    Press(at);
    MoveTo(at + eng::Vec2{0.6f, 0.3f});
    gm->TogglePauseMenu();
    Release(at + eng::Vec2{0.6f, 0.3f});  // lifted while paused: the controller does not hear it
    StepSeconds(1.0f);
    EXPECT_TRUE(gm->firstTime());
    gm->TogglePauseMenu();
    EXPECT_TRUE(held->isSwiped || held->destroyed || !held->touchAreaEnabled());
    EXPECT_FALSE(gm->firstTime());  // the forced swipe counts as the first action
    EXPECT_EQ(Count("NormalMode"), 1);
    EXPECT_EQ(gm->chef->_orders.size(), 1u);
}

TEST_F(Pause, LeavingTheGamePausesItAndComingBackLeavesTheMenuDown) {
    // Starts the bar draining; otherwise it would stand still even without a pause.
    Tap(At(gm->centerDish()));
    eng::AppLifecycle::Notify(true);
    EXPECT_TRUE(gm->paused());
    const float bar = Bar()->value();
    StepSeconds(2.0f);
    EXPECT_FLOAT_EQ(Bar()->value(), bar);  // the bar does not drain while away
    eng::AppLifecycle::Notify(false);
    StepSeconds(1.0f);
    EXPECT_TRUE(gm->paused());
    EXPECT_FLOAT_EQ(Bar()->value(), bar);
}

TEST_F(Pause, NoPauseDuringTheContinueOffer) {
    WaitForVideo();
    gm->TakeFirstAction();
    game::EventManager::TriggerEvent(game::events::NormalMode);
    Bar()->SetValue(0.0f);
    Step();
    ASSERT_TRUE(gm->showContinue());
    BackKey();
    eng::AppLifecycle::Notify(true);
    EXPECT_FALSE(gm->paused());
    EXPECT_EQ(Count("OptionsDown"), 0);
}

}  // namespace
