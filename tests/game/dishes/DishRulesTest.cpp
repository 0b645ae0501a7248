#include "content/CounterContent.h"
#include "game/core/EventManager.h"
#include "game/dishes/ConveyorBelt.h"
#include "game/dishes/Sushi.h"
#include "game/dishes/SushiCreator.h"
#include "tests/game/dishes/DishWorld.h"
#include "tests/support/StubbedRandom.h"

// The tuned numbers of the plates and the belt, each at the outcomes of its draw. The numbers are
// written out here, not read from the code, so a changed one fails.
namespace {

using test::StubbedRandom;

class DishRules : public test::DishWorld {
  protected:
    game::Sushi* Make(int levels, const StubbedRandom::Answer& answer) {
        StubbedRandom random(answer);
        eng::GameObject* piece = factory->CreateSushi("dish", game::ServingSpot::Center, levels, 1.0f);
        draws = random.draws;
        return game::Sushi::LiveOn(piece);
    }
    std::vector<std::pair<int, int>> draws;
};

// Price by the levels reached: the lowest class always, the highest as far as the levels go.
TEST_F(DishRules, APlateCostsOneOfTheClassesItsLevelsReachAndOneInFifteenIsAFuguAt100) {
    struct Row {
        int levels;
        bool highestClass;
        bool fugu;  // the fugu draw comes up
        int price;
    };
    const Row rows[] = {
        {1, false, false, 100}, {1, true, false, 100}, {2, true, false, 160}, {3, true, false, 200},
        {4, true, false, 250},  {5, true, false, 380}, {6, true, false, 500}, {6, false, false, 100},
        {6, true, true, 100},   {9, true, false, 500},
    };
    for (const Row& r : rows) {
        int seen = 0;
        game::Sushi* s = Make(r.levels, [&](int min, int max) {
            ++seen;
            if (seen == 1) return r.highestClass ? max - 1 : min;  // the price class
            if (seen == 3) return r.fugu ? min : max - 1;          // the fugu's odds
            if (seen == 2) return min;                             // the dish
            return max - 1;                                        // neither deadly nor wasabi
        });
        ASSERT_NE(s, nullptr) << r.levels;
        EXPECT_EQ(s->price, r.price) << r.levels << (r.fugu ? " fugu" : "");
        // (The 100 class has a fugu of its own on the menu.)
        if (r.fugu || r.price != 100) {
            EXPECT_EQ(s->name == "Fugu", r.fugu) << r.levels;
        }
        ASSERT_GE(draws.size(), 3u);
        EXPECT_EQ(draws[0], (std::pair<int, int>{0, std::min(r.levels, 6)}));
        EXPECT_EQ(draws[2], (std::pair<int, int>{0, 15}));
        s->ResetSushi();
    }
}

// A fugu is deadly below 50 of 100 (three more each level), any plate that is not deadly has
// wasabi below 20 of 100 (one more each level), and a deadly fugu never has wasabi.
TEST_F(DishRules, DeadlinessAndWasabiFollowTheirPercentagesAndADeadlyFuguHasNoWasabi) {
    struct Row {
        int levelUps;
        const char* name;
        int deadlyDraw, wasabiDraw;
        bool deadly, wasabi;
    };
    const Row rows[] = {
        {0, "Fugu", 49, 0, true, false},   {0, "Fugu", 50, 19, false, true},
        {0, "Fugu", 50, 20, false, false}, {0, "Sake", -1, 19, false, true},
        {0, "Sake", -1, 20, false, false}, {1, "Fugu", 52, 99, true, false},
        {1, "Fugu", 53, 20, false, true},  {1, "Sake", -1, 21, false, false},
        {1, "Sake", -1, 0, false, true},
    };
    int levelUps = 0;
    for (const Row& r : rows) {
        for (; levelUps < r.levelUps; ++levelUps)
            game::EventManager::TriggerEvent(game::events::LevelIncremented);
        std::vector<int> answers;
        if (r.deadlyDraw >= 0) answers.push_back(r.deadlyDraw);
        answers.push_back(r.wasabiDraw);
        size_t next = 0;
        StubbedRandom random([&](int min, int) { return next < answers.size() ? answers[next++] : min; });
        game::Sushi* s =
            factory->creator("dish")->CreateSushi("dish", game::ServingSpot::Center, 100, r.name, 1.0f);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->isDeadly, r.deadly) << r.name << " level ups " << r.levelUps << " draw " << r.deadlyDraw;
        EXPECT_EQ(s->hasWasabi, r.wasabi)
            << r.name << " level ups " << r.levelUps << " draw " << r.wasabiDraw;
        for (const auto& d : random.draws) EXPECT_EQ(d, (std::pair<int, int>{0, 100}));
        s->ResetSushi();
    }
}

// Each frame the belt is ready, one in 100 brings a plate; failing that, one in 2500 a power-up.
TEST_F(DishRules, TheBeltBringsAPlateOneFrameInAHundredAndAPowerUpOneInTwoThousandFiveHundred) {
    auto* belt = content::BuildBelt()->GetComponent<game::ConveyorBelt>();
    Listen({"SpawnSushiRequest", "PaffeSpawned"});
    Step();
    game::EventManager::TriggerEvent(game::events::NormalMode);
    Step();
    struct Row {
        bool plateDraw, powerUpDraw;  // the draw comes up
        int plates, powerUps;
        std::vector<std::pair<int, int>> draws;
    };
    const Row rows[] = {
        {true, true, 1, 0, {{0, 100}}},
        {false, true, 0, 1, {{0, 100}, {0, 2500}}},
        {false, false, 0, 0, {{0, 100}, {0, 2500}}},
    };
    for (const Row& r : rows) {
        heard.clear();
        belt->ResetReady();
        int n = 0;
        StubbedRandom random([&](int min, int max) {
            const bool up = n++ == 0 ? r.plateDraw : r.powerUpDraw;
            return up ? min : max - 1;
        });
        belt->Update();
        EXPECT_EQ(Count("SpawnSushiRequest"), r.plates);
        EXPECT_EQ(Count("PaffeSpawned"), r.powerUps);
        // Only the belt's own draws: the power-up's build draws nothing of the game's.
        ASSERT_GE(random.draws.size(), r.draws.size());
        const std::vector<std::pair<int, int>> own(random.draws.begin(),
                                                   random.draws.begin() + r.draws.size());
        EXPECT_EQ(own, r.draws);
    }
}

}  // namespace
