#include "tests/scenarios/GameScene.h"

namespace {

// Game after game in one run, as a player who keeps pressing restart: each game lives a while
// (plates eaten, belt plates come and go), then the scene is built anew.
class Restarts : public test::GameScene {
  protected:
    // The counter full at the start of a game: the same moment of every game.
    size_t RegistrationsAtTheStart() {
        gm = game::GameManager::current;
        game::EventManager::TriggerEvent(game::events::FadeOutFinished);
        for (int i = 0; i < 600 && !(gm->centerDish() && gm->leftDish() && gm->rightDish()); ++i) Step();
        EXPECT_TRUE(gm->centerDish() && gm->leftDish() && gm->rightDish());
        return game::EventManager::Instance->registrationCount();
    }
    void PlayAWhileThenRestart() {
        // A fugu would end the game on the death screen: eat a plain plate.
        for (const char* kind : {"dish", "conveyor_belt_sushi"})
            gm->_sushiFactory->creator(kind)->deadlyFuguSushiSpawnPercentage = 0;
        game::Sushi* plain = ServeOn(game::ServingSpot::Center, false, false);
        ASSERT_NE(plain, nullptr);
        Tap(At(gm->centerDish()));
        StepSeconds(3.0f);
        ASSERT_FALSE(gm->firstTime()) << "the game never started";
        // What the bill's restart does, without the fade.
        eng::Time::SetTimeScale(1.0f);
        eng::SceneManager::LoadScene("SampleScene");
        Step(2);
    }
};

TEST_F(Restarts, TheBusHoldsAfterTwentyGamesWhatItHeldAfterOne) {
    std::vector<size_t> held;
    held.push_back(game::EventManager::Instance->registrationCount());
    for (int game = 1; game < 20; ++game) {
        PlayAWhileThenRestart();
        held.push_back(RegistrationsAtTheStart());
    }
    EXPECT_EQ(held.back(), held.front());
    EXPECT_EQ(held[1], held.front());
}

}  // namespace
