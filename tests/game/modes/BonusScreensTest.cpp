/*
 * Plays the two bonus phases with a headless renderer and saves a picture of each at a telling
 * moment. The fixture opens the renderer, builds the scene and registers the renderer with the
 * world; each test then steps the game to a state and saves a frame. Pictures are checked only for
 * having been written, not for what they show.
 */
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "game/dishes/FlyingSushi.h"
#include "tests/game/modes/BonusScene.h"
#include "tests/support/Screenshots.h"

namespace {

std::string Shot(const std::string& name) {
    return test::ScreenshotPath(name);
}

// The two bonus phases as a player sees them.
class BonusScreens : public test::BonusScene {
  protected:
    void SetUp() override {
        render.OpenHeadless(540, 960);
        test::BonusScene::SetUp();
        eng::World::Get().AddSystem(&render);
    }
    void TearDown() override {
        // The world was given the address of a fixture member, so it has to let go of it before
        // the renderer closes and the fixture is destroyed.
        eng::World::Get().RemoveSystem(&render);
        render.Close();
        test::BonusScene::TearDown();
    }
    void Save(const std::string& name) {
        render.DrawFrame();
        EXPECT_TRUE(render.Screenshot(Shot(name)));
    }
    eng::RenderSystem render;
};

TEST_F(BonusScreens, TheFrenzyTableWithItsPlates) {
    DrawFrenzy();
    ASSERT_TRUE(StepUntil([&] { return Count("WoodenTableSpawned") == 1; }));
    Step(4);
    Save("frenzy_table_lands.png");
    ASSERT_TRUE(StepUntil([&] { return Ready(Frenzy()->_tableSushi); }));
    Tap(At(Frenzy()->_tableSushi));
    ASSERT_TRUE(StepUntil([&] { return Ready(Frenzy()->_tableSushi); }));
    Step(6);
    Save("frenzy_table_plate.png");
}

TEST_F(BonusScreens, TheFlyingPhaseWithPlatesInTheAir) {
    TapPowerUp();
    // A shower of plates coming down through the screen.
    ASSERT_TRUE(StepUntil(
        [&] {
            // Plates at heights strictly between -4 and 4 count: 3.9 does, -4.0 does not.
            int falling = 0;
            for (auto& g : gm->_sushiFactory->pooledObjects)
                if (g && g->activeSelf())
                    if (auto* f = g->GetChild(0)->GetComponent<game::FlyingSushi>();
                        f && !f->destroyed && f->destroyIfInvisible)
                        falling += std::abs(f->piece()->transform().position().y) < 4.0f;
            return falling >= 4;
        },
        900));
    Step(20);
    Save("flying_plates.png");
}

}  // namespace
