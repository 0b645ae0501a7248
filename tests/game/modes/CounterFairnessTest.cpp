#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "tests/game/modes/BonusScene.h"

using eng::Vec2;

namespace {

class CounterFairness : public test::BonusScene {
  protected:
    // Escape down, a second with the tile down, Escape up: what a player does.
    void PauseAndResume() {
        BackKey();
        ASSERT_TRUE(gm->paused());
        StepSeconds(1.0f);
        BackKey();
        ASSERT_FALSE(gm->paused());
    }
    void ExpectBarStill(float seconds) {
        const float before = Bar()->value();
        StepSeconds(seconds);
        EXPECT_FLOAT_EQ(Bar()->value(), before);
        EXPECT_FALSE(Bar()->_decreaseTime);
    }
    void ExpectBarDrains(float seconds) {
        const float before = Bar()->value();
        StepSeconds(seconds);
        EXPECT_LT(Bar()->value(), before);
        EXPECT_TRUE(Bar()->_decreaseTime);
    }
    static bool Listed(const game::GameManager& gm, const eng::GameObject* root) {
        for (const auto& ref : gm._conveyorBeltSushis)
            if (ref.Is(root)) return true;
        return false;
    }
    // A belt plate as the belt makes one, already riding in view.
    game::Sushi* BeltPlateInView() {
        game::Sushi* s =
            gm->_sushiFactory->creator("conveyor_belt_sushi")
                ->CreateSushi("conveyor_belt_sushi", game::ServingSpot::ConveyorBelt, 100, "Tamago", 1.0f);
        s->root()->transform().SetPosition({0.9f, content::layout::kBeltY});
        Step(2);
        return s;
    }
};

TEST_F(CounterFairness, APauseDuringTheFlyingPhaseLeavesTheBarStill) {
    gm->TakeFirstAction();
    game::EventManager::TriggerEvent(game::events::NormalMode);
    TapPowerUp();
    ASSERT_FALSE(Bar()->_decreaseTime);
    PauseAndResume();
    ASSERT_EQ(Mode(), "FlyingSushiMode");
    ExpectBarStill(0.5f);
}

TEST_F(CounterFairness, APauseBeforeTheTableLandsLeavesTheFrenzyTimerWaitingForIt) {
    DrawFrenzy();
    ASSERT_EQ(Count("WoodenTableSpawned"), 0);
    PauseAndResume();
    Step(3);
    ASSERT_EQ(Count("WoodenTableSpawned"), 0) << "the table landed too soon for the test";
    EXPECT_FLOAT_EQ(Bar()->value(), game::HungerBar::frenzyModeDuration);
    EXPECT_FALSE(Bar()->_decreaseTime);
    ASSERT_TRUE(StepUntil([&] { return Count("WoodenTableSpawned") == 1; }));
    ExpectBarDrains(0.2f);
}

TEST_F(CounterFairness, APauseWhileTheBarDrainsHoldsItAndResumesTheDrain) {
    Tap(At(gm->centerDish()));  // the first action starts the bar
    ASSERT_TRUE(Bar()->_decreaseTime);
    BackKey();
    ExpectBarStill(1.0f);
    BackKey();
    ExpectBarDrains(0.5f);
}

TEST_F(CounterFairness, APauseWhileTheFrenzyTimerRunsHoldsItAndLetsItRunOn) {
    DrawFrenzy();
    ASSERT_TRUE(StepUntil([&] { return Count("WoodenTableSpawned") == 1; }));
    BackKey();
    ExpectBarStill(1.0f);
    BackKey();
    ExpectBarDrains(0.2f);
}

// The forced swipe of a resume starts the bar at the player's first action, menu or not.
TEST_F(CounterFairness, AHalfDraggedPlateSwipedByTheResumeStartsTheBar) {
    const Vec2 at = At(gm->centerDish());
    Press(at);
    MoveTo(at + Vec2{0.6f, 0.3f});
    BackKey();
    StepSeconds(1.0f);
    BackKey();
    EXPECT_FALSE(gm->firstTime());
    ExpectBarDrains(0.5f);
}

TEST_F(CounterFairness, APlateThatLandsWhileTheCounterClearsForAFrenzyCannotBeEaten) {
    // The chef has just put a plate on its way to the left spot when the counter begins to clear.
    gm->leftDish()->ResetSushi();
    Step();
    gm->chef->MakeOrder({"dish", game::ServingSpot::Left, "LeftDish"});
    auto onItsWay = [&]() -> game::Sushi* {
        for (auto& g : gm->_sushiFactory->pooledObjects)
            if (g && g->activeSelf())
                if (game::Sushi* s = g->GetComponentInChildren<game::Sushi>();
                    s && !s->destroyed && s->servingSpot == game::ServingSpot::Left)
                    return s;
        return nullptr;
    };
    ASSERT_TRUE(StepUntil([&] { return onItsWay() != nullptr; }, 600));
    const eng::Ref<game::Sushi> late(onItsWay());
    Normal()->goingFrenzy = true;
    gm->gameObject()->StartRoutine(Normal()->ClearState([this] { gm->flow()->SetTrigger("enterFrenzy"); }));
    ASSERT_TRUE(StepUntil([&] { return gm->leftDish().Is(late.Raw()); }));
    EXPECT_FALSE(late->touchAreaEnabled()) << "landed in " << Mode();
    const int tapped = Count("SushiTapped");
    Tap(At(late));
    EXPECT_EQ(Count("SushiTapped"), tapped);
    ASSERT_TRUE(late);
    // The frenzy keeps the counter until its table knocks the plate off.
    ASSERT_TRUE(StepUntil([&] { return Mode() == "FrenzyGameMode"; }));
    EXPECT_FALSE(late->touchAreaEnabled());
    ASSERT_TRUE(StepUntil([&] { return Count("WoodenTableSpawned") == 1; }));
    // Knocked off with the others: on its way down, out of reach.
    EXPECT_TRUE(!late || late->destroyed || !late->touchAreaEnabled());
    EXPECT_EQ(Count("SushiTapped"), tapped);
}

TEST_F(CounterFairness, ThePlateListOfTheBeltForgetsAPlateOnceItHasGoneBackToThePool) {
    // The pool hands out its first free plate: the centre one, then again once it is eaten.
    gm->centerDish()->ResetSushi();
    Step();
    game::Sushi* belt = BeltPlateInView();
    eng::GameObject* root = belt->root();
    ASSERT_TRUE(Listed(*gm, root));
    const eng::Ref<game::Sushi> eaten(belt);
    Tap(At(belt));
    ASSERT_FALSE(eaten) << "the belt plate was not eaten";
    game::Sushi* counter = gm->_sushiFactory->creator("dish")->CreateSushi("dish", game::ServingSpot::Center,
                                                                           100, "Tamago", 1.0f);
    ASSERT_EQ(counter->root(), root);
    ASSERT_TRUE(StepUntil([&] { return gm->centerDish().Is(counter) && counter->touchAreaEnabled(); }));
    EXPECT_FALSE(Listed(*gm, root));

    // Locking the belt for the tea leaves the counter alone.
    gm->LockConveyorBelt();
    EXPECT_TRUE(counter->touchAreaEnabled());
    gm->UnlockConveyorBelt();

    // A forced swipe spins it as much as any other counter plate.
    Press(At(gm->centerDish()), 0);
    MoveTo(At(gm->centerDish()) + Vec2{0.6f, 0.3f}, 0);
    Press(At(gm->leftDish()), 1);
    MoveTo(At(gm->leftDish()) + Vec2{0.6f, 0.3f}, 1);
    ASSERT_TRUE(gm->centerDish()->alreadyDragged && gm->leftDish()->alreadyDragged);
    gm->ForceSwipe();
    gm->ForceSwipeConveyorBelt();
    Step();
    auto spin = [](const eng::Ref<game::Sushi>& s) {
        return std::fabs(s->piece()->GetComponent<eng::Rigidbody2D>()->angularVelocity());
    };
    EXPECT_GT(spin(gm->leftDish()), 0.0f);
    EXPECT_NEAR(spin(gm->centerDish()), spin(gm->leftDish()), 1e-3f);
}

TEST_F(CounterFairness, AFingerOnAPlateThatIsTakenAwayEatsNothingTheBeltBringsNext) {
    // A finger goes down on a counter plate; the plate goes back to the pool before it lifts
    // (a frenzy's end, the table's knock) and comes straight out again as a fugu on the belt.
    game::Sushi* held = gm->centerDish().Get();
    eng::GameObject* root = held->root();
    const Vec2 at = At(gm->centerDish());
    Press(at);
    held->ResetSushi();
    Step();
    gm->_sushiFactory->creator("conveyor_belt_sushi")->deadlyFuguSushiSpawnPercentage =
        game::SushiCreator::kForcedFugu;
    const eng::Ref<game::Sushi> fugu =
        gm->_sushiFactory->creator("conveyor_belt_sushi")
            ->CreateSushi("conveyor_belt_sushi", game::ServingSpot::ConveyorBelt, 100, "Fugu", 1.0f);
    ASSERT_EQ(fugu->root(), root);
    ASSERT_TRUE(fugu->isDeadly);
    Release(at);
    ASSERT_TRUE(fugu);
    EXPECT_FALSE(fugu->destroyed);
    EXPECT_EQ(Count("LivesExhausted"), 0);
}

}  // namespace
