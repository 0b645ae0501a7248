/*
 * Stages the counter in a headless renderer and saves it as a picture. The fixture builds camera,
 * backdrop, chef and belt in the shared world, and the test then drives orders through the chef
 * and makes further plates directly with the factory's creators. Stepping the world brings each
 * plate to its pose before a single frame is drawn and written out. The picture is not compared
 * with a reference: the test checks the spawn count, the thrown plate's height and that the
 * screenshot call succeeds.
 */
#include <cstdlib>
#include <filesystem>

#include "content/CounterContent.h"
#include "content/DishContent.h"
#include "engine/assets/Prefabs.h"
#include "engine/core/World.h"
#include "engine/render/CameraRig.h"
#include "engine/render/RenderSystem.h"
#include "game/core/EventManager.h"
#include "game/core/Templates.h"
#include "game/dishes/ChefServeAnimationScript.h"
#include "game/dishes/SushiFactory.h"
#include "game/input/TouchController.h"
#include "tests/game/dishes/DishWorld.h"
#include "tests/support/Screenshots.h"

namespace {

using test::ScreenshotPath;

// The counter as the player sees it, with the dishes in every state a screenshot should show.
class DishShowcase : public test::GameWorld {
  protected:
    void SetUp() override {
        GameWorld::SetUp();
        render.OpenHeadless(540, 960);
        eng::World::Get().AddSystem(&render);
        content::RegisterDishContent();
        game::TouchController::dragThreshold = 0.4f;
        eng::CreateGameObject("Main Camera")->AddComponent<eng::CameraRig>();
        content::BuildBackdrop();
        chef = content::BuildChef()->GetComponent<game::ChefServeAnimationScript>();
        content::BuildBelt();
        factory = Create("SushiFactory")->AddComponent<game::SushiFactory>();
        Create("TouchController")->AddComponent<game::TouchController>();
        // Must precede the orders, since the test's wait loop relies on this count.
        Listen({"SushiSpawned"});
        Step();
    }
    void TearDown() override {
        // The world was given the address of a fixture member, so it is taken out before the
        // renderer closes and the fixture goes.
        eng::World::Get().RemoveSystem(&render);
        render.Close();
        GameWorld::TearDown();
    }
    eng::RenderSystem render;
    game::ChefServeAnimationScript* chef = nullptr;
    game::SushiFactory* factory = nullptr;
};

TEST_F(DishShowcase, PlatesOnTheSpotsOnTheBeltAndFlyingOff) {
    for (int i = 0; i < 3; ++i) game::EventManager::TriggerEvent(game::events::LevelIncremented);
    auto* dish = factory->creator("dish");
    // Set before the orders; the one plate meant to have wasabi gets it explicitly below.
    dish->wasabiSushiSpawnPercentage = 0;
    chef->MakeOrder({"dish", game::ServingSpot::Center, "CenterDish"});
    chef->MakeOrder({"dish", game::ServingSpot::Left, "LeftDish"});
    chef->MakeOrder({"dish", game::ServingSpot::Right, "RightDish"});
    // Stops at the third spawn; after 240 steps it gives up and the assertion reports the
    // shortfall.
    for (int i = 0; i < 240 && Count("SushiSpawned") < 3; ++i) Step();
    ASSERT_EQ(Count("SushiSpawned"), 3);
    // One more plate to throw away, with wasabi, and a deadly fugu on the belt.
    game::Sushi* thrown = dish->CreateSushi("dish", game::ServingSpot::Center, 250, "Maguro", 4.0f);
    dish->AddWasabi(thrown);
    // The swipe waits for the plate's animator to switch off, for at most 60 steps.
    for (int i = 0; i < 60 && thrown->root()->GetComponent<eng::Animator>()->enabled(); ++i) Step();
    thrown->SwipeAway(62.0f, 160.0f);
    auto* belt = factory->creator("conveyor_belt_sushi");
    game::Sushi* onBelt =
        belt->CreateSushi("conveyor_belt_sushi", game::ServingSpot::ConveyorBelt, 100, "Fugu", 1.0f);
    belt->AddDeadliness(onBelt);
    onBelt->root()->transform().SetPosition({-0.9f, -0.9f});
    eng::GameObject* paffe = eng::Prefabs::Instantiate(game::templates::kPaffe);
    paffe->transform().SetPosition({1.5f, -0.9f});
    Step(9);  // the thrown plate is on its way up
    // Non-fatal, so the picture is still written if the plate is too low.
    EXPECT_GT(thrown->piece()->transform().position().y, 1.0f);
    render.DrawFrame();
    EXPECT_TRUE(render.Screenshot(ScreenshotPath("dishes_counter.png")));
}

}  // namespace
