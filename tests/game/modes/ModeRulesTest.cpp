#include <algorithm>
#include <functional>

#include "game/dishes/SushiCreator.h"
#include "game/gamestate/ScoreTracker.h"
#include "tests/game/modes/BonusScene.h"
#include "tests/support/StubbedRandom.h"

// The tuned numbers of play that a player would notice, each at the outcomes of its draw. The
// numbers are written out here, not read from the code, so a changed one fails.
namespace {

using test::StubbedRandom;
using Draw = std::pair<int, int>;

class ModeRules : public test::BonusScene {
  protected:
    // Every draw at its quietest outcome (no plate from the belt, no frenzy, no fugu), except the
    // range [min, max) under test, which gives `answer`.
    static StubbedRandom::Answer Only(Draw range, int answer) {
        return [range, answer](int min, int max) {
            return Draw{min, max} == range ? answer : StubbedRandom::Highest(min, max);
        };
    }
};

TEST_F(ModeRules, OneFullStackInFourStartsAFrenzy) {
    gm->SetShowContinue(false);
    ASSERT_GT(Bar()->value(), 0.0f);
    struct Row {
        int answer;
        bool frenzy;
    };
    for (const Row& r : {Row{3, false}, Row{1, false}, Row{0, true}}) {
        StubbedRandom random(Only({0, 4}, r.answer));
        game::EventManager::TriggerEvent(game::events::StackFull);
        EXPECT_EQ(Normal()->goingFrenzy, r.frenzy) << r.answer;
        EXPECT_EQ(random.draws, (std::vector<Draw>{{0, 4}}));
    }
}

// A power-up throws 10 to 14 plates (the phase ends only when its plates are out: each end gets
// a scene of its own).
TEST_F(ModeRules, APowerUpThrowsAtLeastTenPlates) {
    StubbedRandom random(Only({10, 15}, 10));
    TapPowerUp();
    ASSERT_EQ(Mode(), "FlyingSushiMode");
    EXPECT_EQ(gm->sushiFallingNum(), 10);
    EXPECT_NE(std::find(random.draws.begin(), random.draws.end(), Draw{10, 15}), random.draws.end());
}

TEST_F(ModeRules, APowerUpThrowsAtMostFourteenPlates) {
    StubbedRandom random(Only({10, 15}, 14));
    TapPowerUp();
    ASSERT_EQ(Mode(), "FlyingSushiMode");
    EXPECT_EQ(gm->sushiFallingNum(), 14);
}

// The cup asks for tea after 20 to 39 counter plates.
TEST_F(ModeRules, TheCupAsksForTeaAfterTwentyToThirtyNineCounterPlates) {
    auto* cup = dynamic_cast<game::TeaCup*>(gm->teaCup.Get());
    ASSERT_NE(cup, nullptr);
    game::Sushi* plate = gm->centerDish().Get();
    ASSERT_NE(plate, nullptr);
    for (int needed : {20, 39}) {
        {
            // The next request's count is drawn when the tea is asked for.
            StubbedRandom random(Only({20, 40}, needed));
            cup->_accumulatedDishes = cup->_neededDishes - 1;
            cup->OnSushiTapped(plate);
            EXPECT_EQ(random.draws, (std::vector<Draw>{{20, 40}}));
        }
        const int asked = Count("DrinkTea");
        for (int i = 1; i < needed; ++i) cup->OnSushiTapped(plate);
        EXPECT_EQ(Count("DrinkTea"), asked) << needed;
        cup->OnSushiTapped(plate);
        EXPECT_EQ(Count("DrinkTea"), asked + 1) << needed;
    }
}

// A roll is bitten three times; only the third pays its price, stacks its plate and counts on
// the bill.
TEST_F(ModeRules, ARollPaysStacksAndCountsOnlyAtTheThirdBite) {
    if (const eng::Ref<game::Sushi>* s = gm->Spot(game::ServingSpot::Center); s && *s) (*s)->ResetSushi();
    Step();
    game::Sushi* roll = gm->_sushiFactory->creator("dish")->CreateSushi("dish", game::ServingSpot::Center,
                                                                        200, "Tekkamaki", 1.0f);
    ASSERT_NE(roll, nullptr);
    ASSERT_TRUE(StepUntil([&] { return gm->centerDish().Get() == roll && roll->touchAreaEnabled(); }, 300));
    ASSERT_TRUE(roll->isHosomaki);
    struct Row {
        const char* what;
        std::function<int()> read;
        int atThirdBite;
    };
    const Row rows[] = {
        {"score", [&] { return static_cast<int>(gm->score->_numericScore); }, 200},
        {"stacked plates", [&] { return static_cast<int>(gm->dishStack->dishes.size()); }, 1},
        {"bill line", [&] { return gm->_dishesEatenColors[200]; }, 1},
    };
    std::vector<int> before;
    for (const Row& r : rows) before.push_back(r.read());
    const eng::Vec2 at = At(gm->centerDish());
    for (int bite = 1; bite <= 3; ++bite) {
        Tap(at);
        for (size_t i = 0; i < std::size(rows); ++i)
            EXPECT_EQ(rows[i].read() - before[i], bite == 3 ? rows[i].atThirdBite : 0)
                << rows[i].what << " after bite " << bite;
    }
}

}  // namespace
