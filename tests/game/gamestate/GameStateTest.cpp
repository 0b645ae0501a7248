/*
 * Checks the hunger bar, the dish stack and the score tracker without a full game scene. Plates
 * come from a real factory, but no finger touches them: the tests raise the tap, swipe and mode
 * events themselves, and the components answer within that call. What a component does only in its
 * frame update needs a Step before it can be checked. Announcements such as BarExpired or
 * StackFull are recorded by the world's listeners and counted. Bar changes are checked only after
 * a NormalMode event, because the bar stands still until then.
 */
#include "content/DishContent.h"
#include "content/GameStateContent.h"
#include "engine/core/Time.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/core/EventManager.h"
#include "game/dishes/SimpleSushi.h"
#include "game/dishes/SushiFactory.h"
#include "game/gamestate/DishStack.h"
#include "game/gamestate/HungerBar.h"
#include "game/gamestate/ScoreTracker.h"
#include "tests/support/GameWorld.h"

using game::EventManager;
using game::HungerBar;
using game::Sushi;

namespace {

// The game state components on their own, fed with real plates raised by hand.
class GameStateTest : public test::GameWorld {
  protected:
    // Content is registered before the factory and the bar are built. The listeners are in place
    // before the first Step, so an announcement made in that frame is counted too. Wasabi odds are
    // set to zero on both creators, which leaves wasabi to the argument of Plate.
    void SetUp() override {
        GameWorld::SetUp();
        content::RegisterDishContent();
        content::RegisterGameStateContent();
        factory = Create("SushiFactory")->AddComponent<game::SushiFactory>();
        bar = content::BuildHungerBar()->GetComponent<HungerBar>();
        stack = Create("DishStack")->AddComponent<game::DishStack>();
        score = Create("Score")->AddComponent<game::ScoreTracker>();
        Listen({"BarExpired", "StackFull", "LivesExhausted"});
        Step();
        for (auto* c : {"dish", "conveyor_belt_sushi"}) factory->creator(c)->wasabiSushiSpawnPercentage = 0;
    }
    // A plate as listeners see it when it is eaten or swiped.
    Sushi* Plate(game::ServingSpot spot = game::ServingSpot::Center, int price = 100, bool wasabi = false,
                 bool deadly = false, const std::string& name = "Tamago") {
        // Only Table, Air and ConveyorBelt have a kind of their own; Center, Left and any other
        // spot fall through to "dish".
        const std::string kind = spot == game::ServingSpot::Table          ? "wooden_table"
                                 : spot == game::ServingSpot::Air          ? "flying"
                                 : spot == game::ServingSpot::ConveyorBelt ? "conveyor_belt_sushi"
                                                                           : "dish";
        Sushi* s = factory->creator(kind)->CreateSushi(kind, spot, price, name, 1.0f);
        // Both flags are written after creation, so they replace whatever the creator chose, and a
        // test gets exactly the plate it asked for.
        s->hasWasabi = wasabi;
        s->isDeadly = deadly;
        return s;
    }
    // Raises the event alone, without a touch. The plate's own tap handling does not run, so a
    // test that depends on the bite count has to set tapCounter itself.
    void Eat(Sushi* s) { EventManager::TriggerEvent(game::events::SushiTapped, s); }
    void Swiped(Sushi* s) { EventManager::TriggerEvent(game::events::SushiSwiped, s); }
    void StartNormal() { EventManager::TriggerEvent(game::events::NormalMode); }
    float Value() const { return bar->value(); }

    game::SushiFactory* factory = nullptr;
    HungerBar* bar = nullptr;
    game::DishStack* stack = nullptr;
    game::ScoreTracker* score = nullptr;
};

TEST_F(GameStateTest, TheBarStartsAtHalfAndStandsStillUntilNormalPlay) {
    EXPECT_FLOAT_EQ(Value(), 5.0f);
    StepSeconds(2.0f);
    EventManager::TriggerEvent(game::events::OptionsDown);
    EventManager::TriggerEvent(game::events::OptionsUp);  // a menu going up does not start it
    StepSeconds(1.0f);
    EXPECT_FLOAT_EQ(Value(), 5.0f);
    StartNormal();
    EXPECT_FLOAT_EQ(Value(), 5.0f);
    eng::Time::SetTimeScale(0.0f);  // real time: drains while the game clock stands still
    StepSeconds(1.0f);
    // One real second drains one unit, 5 to about 4; the tolerance leaves room for a frame more or
    // less.
    EXPECT_NEAR(Value(), 4.0f, 0.02f);
}

TEST_F(GameStateTest, RewardsAndPenaltiesGoThroughTheClamp) {
    StartNormal();
    bar->SetValue(bar->maxValue());
    Eat(Plate());
    EXPECT_FLOAT_EQ(Value(), 10.0f);  // the 0.8 is lost at a full bar
    bar->SetValue(2.0f);
    Swiped(Plate(game::ServingSpot::Center, 100, true));
    // A plate with wasabi swiped away earns 0.4, so 2.0 becomes 2.4; the good plate swiped next
    // costs 1.0 and leaves 1.4.
    EXPECT_FLOAT_EQ(Value(), 2.4f);
    Swiped(Plate());
    EXPECT_FLOAT_EQ(Value(), 1.4f);
    Eat(Plate(game::ServingSpot::Table));  // table plates feed nothing
    EXPECT_FLOAT_EQ(Value(), 1.4f);
    Eat(Plate(game::ServingSpot::Center, 100, false,
              true));  // deadly without wasabi: the life pays, not the bar
    EXPECT_FLOAT_EQ(Value(), 1.4f);
    bar->SetValue(0.3f);
    Swiped(Plate());
    // 0.3 - 1.0 would be -0.7, which the clamp turns into 0.
    EXPECT_FLOAT_EQ(Value(), 0.0f);  // never below zero
}

// What one counter plate does to the bar, away from its ends (the numbers are the tuning itself).
TEST_F(GameStateTest, EachPlateMovesTheBarByItsOwnAmount) {
    StartNormal();
    struct Row {
        const char* what;
        bool eaten, wasabi;
        float change;
    };
    for (const Row& r :
         {Row{"eaten", true, false, 0.8f}, Row{"eaten with wasabi", true, true, -1.0f},
          Row{"wasabi swiped away", false, true, 0.4f}, Row{"good plate swiped away", false, false, -1.0f}}) {
        // Back to the middle for each row: no change reaches 0 or 10 from here, so the clamp
        // cannot hide a wrong amount.
        bar->SetValue(5.0f);
        Sushi* s = Plate(game::ServingSpot::Center, 100, r.wasabi);
        if (r.eaten)
            Eat(s);
        else
            Swiped(s);
        EXPECT_FLOAT_EQ(Value(), 5.0f + r.change) << r.what;
    }
}

TEST_F(GameStateTest, WasabiAtPointSixAnnouncesAtOnceAndNotAgainNextFrame) {
    StartNormal();
    bar->SetValue(0.6f);
    Eat(Plate(game::ServingSpot::Center, 100, true));
    // 0.6 - 1.0 is clamped to 0, and the tap handler announces it before any frame has passed. The
    // Step below shows that the frame check does not report the same emptying twice.
    EXPECT_FLOAT_EQ(Value(), 0.0f);
    EXPECT_EQ(Count("BarExpired"), 1);
    Step();
    EXPECT_EQ(Count("BarExpired"), 1);
    // Eaten at 0 again: the tap check announces again even though one was announced.
    Eat(Plate(game::ServingSpot::Center, 100, false, true));
    EXPECT_EQ(Count("BarExpired"), 2);
}

TEST_F(GameStateTest, ASwipeThatEmptiesTheBarIsAnnouncedByTheNextFrame) {
    StartNormal();
    bar->SetValue(0.5f);
    Swiped(Plate());
    // The swipe has already taken 0.5 down to 0, but only the bar's frame check announces that,
    // hence zero before the Step and one after it.
    EXPECT_EQ(Count("BarExpired"), 0);
    Step();
    EXPECT_EQ(Count("BarExpired"), 1);
}

TEST_F(GameStateTest, ARollCountsOnlyItsThirdBiteButWasabiCostsEveryBite) {
    Sushi* roll = Plate(game::ServingSpot::Center, 200, false, false, "Tekkamaki");
    Step();  // the roll's behaviour starts
    ASSERT_TRUE(roll->isHosomaki);
    StartNormal();
    bar->SetValue(5.0f);
    for (int bite = 1; bite <= 2; ++bite) {
        // Stands in for the bite count that a real tap would have advanced before the event.
        roll->tapCounter = bite;
        Eat(roll);
        EXPECT_FLOAT_EQ(Value(), 5.0f);
    }
    roll->tapCounter = 3;
    Eat(roll);
    // The third bite brings the usual 0.8, 5.0 to 5.8. With wasabi even bite one costs 1.0, which
    // gives 4.8 below.
    EXPECT_FLOAT_EQ(Value(), 5.8f);
    roll->hasWasabi = true;
    roll->tapCounter = 1;
    Eat(roll);
    EXPECT_FLOAT_EQ(Value(), 4.8f);
}

TEST_F(GameStateTest, TheWarningShowsAtOneFifthAndNeverDuringAFrenzy) {
    StartNormal();
    EventManager::TriggerEvent(game::events::OptionsDown);  // hold the value still
    // One fifth of the full 10 is 2.0 and still counts as low; 2.01 is already above it.
    bar->SetValue(2.0f);
    Step();
    EXPECT_TRUE(bar->timeRunningOut->activeSelf());
    bar->SetValue(2.01f);
    Step();
    EXPECT_FALSE(bar->timeRunningOut->activeSelf());
    EventManager::TriggerEvent(game::events::FrenzyMode);
    // 0.5 is also below a fifth of the frenzy's maximum of 4, so it is the mode that hides the
    // warning, not the value.
    bar->SetValue(0.5f);
    Step();
    EXPECT_FALSE(bar->timeRunningOut->activeSelf());
}

TEST_F(GameStateTest, TheFrenzyTimerLastsFourOverTheFactorAndTheBarComesBackAsItWas) {
    StartNormal();
    EventManager::TriggerEvent(game::events::LevelIncremented);
    EventManager::TriggerEvent(game::events::LevelIncremented);
    EXPECT_FLOAT_EQ(bar->_timeMultiplicativeFactor, 1.4f);
    bar->SetValue(3.3f);
    EventManager::TriggerEvent(game::events::FrenzyMode);
    EXPECT_FLOAT_EQ(bar->maxValue(), 4.0f);
    EXPECT_FLOAT_EQ(Value(), 4.0f);
    StepSeconds(1.0f);
    EXPECT_FLOAT_EQ(Value(), 4.0f);  // waits for the table
    // Set by hand in place of the table's arrival, which does not happen in this test.
    bar->_decreaseTime = true;
    Eat(Plate());
    EXPECT_FLOAT_EQ(Value(), 4.0f);  // taps change nothing in a frenzy
    const double t0 = eng::Time::unscaledTime;
    // Ends at the first announcement; the cap of 600 frames keeps a timer that does not run from
    // hanging the test. At factor 1.4 the 4 units last 4 / 1.4, about 2.86 real seconds.
    for (int i = 0; i < 600 && Count("BarExpired") == 0; ++i) Step();
    EXPECT_NEAR(eng::Time::unscaledTime - t0, 4.0 / 1.4, 0.05);
    StartNormal();
    EXPECT_FLOAT_EQ(bar->maxValue(), 10.0f);
    // The 3.3 from before the frenzy returns, not what was left on the frenzy's timer, and the
    // level factor survives as well.
    EXPECT_NEAR(Value(), 3.3f, 1e-5f);
    EXPECT_FLOAT_EQ(bar->_timeMultiplicativeFactor, 1.4f);
}

TEST_F(GameStateTest, AFlyingPhaseKeepsTheValueItReached) {
    StartNormal();
    bar->SetValue(4.0f);
    EventManager::TriggerEvent(game::events::FlyingSushiMode);
    Eat(Plate(game::ServingSpot::Air));
    // Unlike in a frenzy, taps feed the bar here: 4.0 + 0.8. Going back to normal play keeps the
    // 4.8 instead of restoring 4.0.
    EXPECT_FLOAT_EQ(Value(), 4.8f);
    StartNormal();
    EXPECT_FLOAT_EQ(Value(), 4.8f);
}

TEST_F(GameStateTest, FreezeAndResumeToHalf) {
    StartNormal();
    // An empty bar would be announced by the next frame check, so a count of zero after a second
    // proves that the check is frozen.
    bar->SetValue(0.0f);
    EventManager::TriggerEvent(game::events::ContinueMenu);
    StepSeconds(1.0f);
    EXPECT_EQ(Count("BarExpired"), 0);  // frozen: no check
    EventManager::TriggerEvent(game::events::Resume);
    EXPECT_FLOAT_EQ(Value(), 5.0f);
    EXPECT_TRUE(bar->_decreaseTime);
    EXPECT_FALSE(bar->gameOver);
}

TEST_F(GameStateTest, StackedPlatesFillLeftThenRightAndAnnounceTheTwentieth) {
    struct Spot {
        int n;
        float x, y;
        int order;
    };
    for (int i = 0; i < 20; ++i) {
        // Belt and counter plates alternate to show that both land in the same stacks.
        Sushi* s = Plate(i % 2 ? game::ServingSpot::ConveyorBelt : game::ServingSpot::Left);
        Eat(s);
        const eng::GameObject* d = stack->dishes.back().Get();
        // Samples the first plate of the left stack, the first of the right and the last of all.
        // Plates 10 to 19 climb from -2.75 to -0.95, nine steps of 0.2, while the sorting order
        // rises from 80 to 89, so higher plates are drawn over lower ones.
        for (const Spot& c :
             {Spot{0, -2.8f, -2.75f, 70}, Spot{10, 2.8f, -2.75f, 80}, Spot{19, 2.8f, -0.95f, 89}})
            if (c.n == i) {
                EXPECT_NEAR(d->transform().position().x, c.x, 1e-4f);
                EXPECT_NEAR(d->transform().position().y, c.y, 1e-4f);
                EXPECT_EQ(d->GetComponent<eng::SpriteRenderer>()->sortingOrder, c.order);
                EXPECT_EQ(d->GetComponent<eng::SpriteRenderer>()->sprite,
                          s->plate()->GetComponent<eng::SpriteRenderer>()->sprite);
            }
        // The stack holds 17 plates at i = 16 and 18 at i = 17, so "almost full" begins with two
        // places left.
        if (i == 16) {
            EXPECT_FALSE(stack->IsAlmostFull());
        }
        if (i == 17) {
            EXPECT_TRUE(stack->IsAlmostFull());
        }
        EXPECT_EQ(Count("StackFull"), i == 19 ? 1 : 0);
        // Only after the checks above, which still read the sprite of the plate that was eaten.
        s->ResetSushi();
        Step();
    }
    Eat(Plate());  // full and not emptied: nothing more
    EXPECT_EQ(stack->dishes.size(), 20u);
    EXPECT_EQ(Count("StackFull"), 1);
    Eat(Plate(game::ServingSpot::Table));
    Eat(Plate(game::ServingSpot::Air));
    EXPECT_EQ(stack->dishes.size(), 20u);
}

TEST_F(GameStateTest, PushedStacksLeaveTheScreenAndTheExhaustedPoolDropsPlates) {
    for (int i = 0; i < 20; ++i) Eat(Plate());
    // The list empties at once, but the pushed plates keep their pooled objects until they have
    // left the screen. A plate eaten meanwhile finds no free object and is not stacked.
    stack->PushDishesOnTheSide();
    EXPECT_TRUE(stack->dishes.empty());
    Eat(Plate());  // every pooled plate is still on screen
    EXPECT_TRUE(stack->dishes.empty());
    // Waits for the first object to come free, for at most 120 frames.
    for (int i = 0; i < 120 && stack->GetPooledObject() == nullptr; ++i) Step();
    EXPECT_NE(stack->GetPooledObject(), nullptr);
    Eat(Plate());
    EXPECT_EQ(stack->dishes.size(), 1u);
}

TEST_F(GameStateTest, TheScoreShowsYenAndTheLifeGoesOnlyAtTheCounterAndBelt) {
    for (int price : {100, 380, 500}) Eat(Plate(game::ServingSpot::Center, price));
    EXPECT_EQ(score->_scoreText->text, "980円");
    Eat(Plate(game::ServingSpot::Table, 100, false, true));
    Eat(Plate(game::ServingSpot::Air, 100, false, true));
    EXPECT_EQ(Count("LivesExhausted"), 0);
    // 980 + 100 + 100: deadly plates from the table and the air are paid for but cost no life.
    EXPECT_EQ(score->_numericScore, 1180);
    Eat(Plate(game::ServingSpot::ConveyorBelt, 160, false, true));
    EXPECT_EQ(score->_numericScore, 1340);  // the fatal plate still counts
    EXPECT_EQ(Count("LivesExhausted"), 1);
    Eat(Plate(game::ServingSpot::Center, 100, false, true));
    EXPECT_EQ(Count("LivesExhausted"), 1);  // below zero: nothing more
}

TEST_F(GameStateTest, TheScoreGuardUndoesChangesThatDidNotComeFromEating) {
    Eat(Plate(game::ServingSpot::Center, 250));
    score->_numericScore = 999999;  // someone writes the score directly
    Step();
    // The frame check puts back the last sum reached by eating. The next plate then adds to 250,
    // not to the foreign value, and the three further frames show that the guard accepts 350.
    EXPECT_EQ(score->_numericScore, 250);
    Eat(Plate(game::ServingSpot::Center, 100));
    EXPECT_EQ(score->_numericScore, 350);  // eating is never undone
    Step(3);
    EXPECT_EQ(score->_numericScore, 350);
}

}  // namespace
