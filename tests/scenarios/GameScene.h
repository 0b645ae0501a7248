/*
 * Starts a test inside the running game: SetUp registers and loads the real scene, subscribes to
 * its events and steps frames until all three counter spots hold a plate. From there a test steps,
 * taps or triggers events and judges the result by event counts, Mode() and what it reads through
 * gm. That raw pointer is fetched once in SetUp, so a test that loads the scene again has to fetch
 * it again. ServeOn and WaitForVideo step frames themselves, so the game moves on while they run.
 */
#pragma once
#include "content/Content.h"
#include "content/GameSceneContent.h"
#include "engine/anim/Animator.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/core/EventManager.h"
#include "game/dishes/ChefServeAnimationScript.h"
#include "game/dishes/Sushi.h"
#include "game/dishes/SushiFactory.h"
#include "game/gamestate/DishStack.h"
#include "game/gamestate/GameManager.h"
#include "game/gamestate/HungerBar.h"
#include "game/gamestate/ScoreTracker.h"
#include "game/modes/NormalGameMode.h"
#include "game/modes/TeaCup.h"
#include "game/services/AdShowScript.h"
#include "platform/LocalRewardedVideo.h"
#include "tests/support/GameWorld.h"

namespace test {

// The real game scene, headless, entered with the tutorial already done.
class GameScene : public GameWorld {
  protected:
    void SetUp() override {
        GameWorld::SetUp();
        // Both settings go through static calls, not through this fixture, so they are set before
        // the scene is built in case an earlier test chose otherwise.
        platform::LocalRewardedVideo::SetMode(platform::LocalRewardedVideo::Mode::Reward);
        eng::Application::SetOffline(false);
        eng::PlayerPrefs::SetInt("tutorialDone", 1);
        content::RegisterAll();
        eng::SceneManager::RegisterScene("SampleScene", content::BuildGameScene);
        eng::SceneManager::LoadScene("SampleScene");
        Step(2);  // loaded at the end of the first frame, awake in the second
        gm = game::GameManager::current;
        ASSERT_NE(gm, nullptr);
        Listen({"NormalMode", "LevelIncremented", "DrinkTea", "TeaDrank", "ContinueMenu", "GameOver",
                "Resume", "BarExpired", "SushiSpawned", "StackFull"});
        // Triggered by hand instead of waiting for a fade, and only after Listen, so what it sets
        // off is counted too.
        game::EventManager::TriggerEvent(game::events::FadeOutFinished);
        // Normal play, and the three counter plates in their spots.
        for (int i = 0; i < 600 && !(gm->centerDish() && gm->leftDish() && gm->rightDish()); ++i) Step();
        // A fatal failure in SetUp keeps the test body from running, so a body can rely on gm and
        // three plates at its start.
        ASSERT_TRUE(gm->centerDish() && gm->leftDish() && gm->rightDish()) << "mode " << Mode();
    }
    void TearDown() override {
        eng::Application::SetOffline(false);
        GameWorld::TearDown();
    }
    std::string Mode() const { return gm->flow() ? gm->flow()->currentStateName() : ""; }
    game::NormalGameMode* Normal() const { return gm->flow()->GetBehaviour<game::NormalGameMode>(); }
    game::HungerBar* Bar() const { return gm->hungerBar.Get(); }
    eng::Vec2 At(const eng::Ref<game::Sushi>& s) const { return s->piece()->transform().position(); }
    // Serves a chosen plate on a spot, as the chef would.
    game::Sushi* ServeOn(game::ServingSpot spot, bool wasabi, bool deadly) {
        // The creator is shared by the whole scene: the two percentages must be set before the
        // order is made.
        auto* dish = gm->_sushiFactory->creator("dish");
        dish->wasabiSushiSpawnPercentage = wasabi ? 100 : 0;
        dish->deadlyFuguSushiSpawnPercentage = deadly ? game::SushiCreator::kForcedFugu : 0;
        if (const eng::Ref<game::Sushi>* s = gm->Spot(spot); s && *s && !(*s)->destroyed) (*s)->ResetSushi();
        Step();
        gm->chef->MakeOrder({"dish", spot, std::string(game::SpotName(spot)) + "Dish"});
        for (int i = 0; i < 300; ++i) {
            Step();
            game::Sushi* s = gm->Spot(spot)->Get();
            // The spot is read afresh each frame, and a plate counts only once it takes touches
            // and both flags match the request.
            if (s && !s->destroyed && s->touchAreaEnabled() && s->hasWasabi == wasabi &&
                s->isDeadly == deadly) {
                dish->wasabiSushiSpawnPercentage = 0;
                dish->deadlyFuguSushiSpawnPercentage = 0;
                return s;
            }
        }
        // No matching plate within 300 frames gives null, which callers assert on.
        return nullptr;
    }
    // Waits for the advert stand-in to have a video ready.
    void WaitForVideo() {
        for (int i = 0; i < 300 && !game::AdShowScript::Instance->rewardedVideoLoaded; ++i) Step();
    }
    game::GameManager* gm = nullptr;
};

}  // namespace test
