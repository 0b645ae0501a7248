/*
 * Lowers the pause tile over the counter scene and saves the picture as a PNG. The fixture
 * registers the content before calling its builders, then adds its own headless renderer to the
 * world as a system, so it has to take that system out again before the renderer goes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "content/CounterContent.h"
#include "content/DishContent.h"
#include "content/FrontendContent.h"
#include "engine/anim/Animator.h"
#include "engine/core/Time.h"
#include "engine/render/RenderSystem.h"
#include "game/frontend/MainMenuOptions.h"
#include "tests/support/GameWorld.h"
#include "tests/support/Screenshots.h"

namespace {

// Not checks: pictures of the front end over the counter, for a person to look at.
class FrontendLookTest : public test::GameWorld {
  protected:
    void SetUp() override {
        GameWorld::SetUp();
        content::RegisterDishContent();
        content::RegisterFrontendContent();
        ASSERT_TRUE(render.OpenHeadless(1080, 1920));
        eng::World::Get().AddSystem(&render);
        content::BuildBackdrop();
        content::BuildChef();
        content::BuildBelt();
    }
    void TearDown() override {
        eng::World::Get().RemoveSystem(&render);
        GameWorld::TearDown();  // textures go before the renderer
        render.Close();
    }
    std::string Shot(const char* name) const { return test::ScreenshotPath(name); }
    eng::RenderSystem render;
};

TEST_F(FrontendLookTest, PauseTileDown) {
    content::BuildPauseButton();
    eng::GameObject* tile = content::BuildPauseTile();
    Step();
    // The game clock stops here, yet the tile still comes down, because its animator runs on
    // unscaled time.
    eng::Time::SetTimeScale(0.0f);
    tile->GetComponent<eng::Animator>()->SetBool("Down", true);
    StepSeconds(1.0f);
    // isUp turns false only at the end of the lowering, so this makes sure the picture shows a
    // resting tile.
    ASSERT_FALSE(tile->GetComponent<game::MainMenuOptions>()->isUp);
    EXPECT_TRUE(render.Screenshot(Shot("pause_tile_down.png")));
}

}  // namespace
