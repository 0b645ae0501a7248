#include <cstdlib>
#include "tests/support/Screenshots.h"
#include <filesystem>

#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Button.h"
#include "tests/scenarios/GameScene.h"
#include "game/modes/ContinueView.h"

namespace {

std::string Shot(const std::string& name) { return test::ScreenshotPath(name); }

// What a player sees in the game scene, as pictures: each is also a check that the scene can be
// drawn in that state.
class GameScreens : public test::GameScene {
protected:
    void SetUp() override {
        render.OpenHeadless(540, 960);
        test::GameScene::SetUp();
        eng::World::Get().AddSystem(&render);
    }
    void TearDown() override {
        eng::World::Get().RemoveSystem(&render);
        render.Close();
        test::GameScene::TearDown();
    }
    void Save(const std::string& name) {
        render.DrawFrame();
        EXPECT_TRUE(render.Screenshot(Shot(name)));
    }
    eng::RenderSystem render;
};

TEST_F(GameScreens, BarFullAndLow) {
    Tap(At(gm->centerDish()));
    Bar()->SetValue(Bar()->maxValue());
    Step(20);
    EXPECT_FALSE(Bar()->timeRunningOut->activeSelf());
    Save("game_bar_full.png");
    Bar()->SetValue(Bar()->maxValue() * 0.15f);
    Step(20);
    EXPECT_TRUE(Bar()->timeRunningOut->activeSelf());
    Save("game_bar_low.png");
}

TEST_F(GameScreens, PausedWithTheTileDown) {
    gm->TogglePauseMenu();
    StepSeconds(1.0f);
    EXPECT_TRUE(gm->paused());
    EXPECT_FLOAT_EQ(eng::Time::timeScale(), 0.0f);
    Save("game_paused.png");
}

TEST_F(GameScreens, TheContinueOfferAndTheAdvert) {
    WaitForVideo();
    gm->TakeFirstAction();
    game::EventManager::TriggerEvent(game::events::NormalMode);
    Bar()->SetValue(0.0f);
    StepSeconds(1.2f);
    ASSERT_TRUE(Normal()->decrement);
    Save("game_continue.png");
    Normal()->continueView()->watch->Click();
    StepSeconds(2.0f);
    Save("game_advert.png");
    for (int i = 0; i < 900 && Count("Resume") == 0; ++i) Step();
    EXPECT_EQ(Count("Resume"), 1);
}

}  // namespace
