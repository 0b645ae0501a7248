/*
 * Follows a frenzy from its draw to the hand-back: the table lands, its plates are eaten while the
 * bar acts as a timer, the timer expires, and after a delay normal play or the tutorial resumes.
 * The helpers move the scene along that path, and the tests look at what each stage changes and
 * what the return has to restore. The lengths of the timer and of the delay are measured on the
 * unscaled clock.
 */
#include "engine/core/World.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "tests/game/modes/BonusScene.h"

using eng::Vec2;

namespace {

class FrenzyMode : public test::BonusScene {
  protected:
    static eng::Rigidbody2D* Body(const eng::Ref<game::Sushi>& s) {
        return s->piece()->GetComponent<eng::Rigidbody2D>();
    }
    // Into the frenzy and on until the table stands on the counter.
    void UntilTheTableLands() {
        DrawFrenzy();
        // Compared with the count so far rather than with 1, because a test may go through a
        // second frenzy, where the count goes from 1 to 2.
        const int landed = Count("WoodenTableSpawned");
        ASSERT_TRUE(StepUntil([&] { return Count("WoodenTableSpawned") > landed; }));
    }
    const eng::Ref<game::Sushi>& TablePlate() const { return Frenzy()->_tableSushi; }
    void RunTheTimerOut() {
        const int before = Count("BarExpired");
        // Shortens the wait by leaving almost nothing on the bar; the expiry itself still comes
        // from the running drain, within 10 frames.
        Bar()->SetValue(0.01f);
        ASSERT_TRUE(StepUntil([&] { return Count("BarExpired") > before; }, 10));
    }
    // A table plate served as the chef would, whatever the chef is doing.
    game::Sushi* ServeOnTable() {
        return gm->_sushiFactory->creator("wooden_table")
            ->CreateSushi("wooden_table", game::ServingSpot::Table, 100, "Tamago", 5.0f);
    }
};

TEST_F(FrenzyMode, TablePlatesFollowOneAnotherForTheTimerThenNormalPlayResumesWithTheBarAsItWas) {
    DrawFrenzy();
    game::HungerBar* bar = Bar();
    // The full stacks on the way have raised the level: the timer drains faster than 1.
    const float factor = bar->_savedFactor;
    // With a factor of 1 the check on the timer's length below could not tell whether the factor
    // is applied.
    ASSERT_GT(factor, 1.0f);
    const float savedValue = bar->_savedValue;
    const float savedMax = bar->_savedMaxValue;
    EXPECT_EQ(Count("FrenzyMode"), 1);
    EXPECT_TRUE(bar->isFrenzy);
    EXPECT_FLOAT_EQ(bar->value(), game::HungerBar::frenzyModeDuration);
    StepSeconds(0.2f);
    EXPECT_FLOAT_EQ(bar->value(), game::HungerBar::frenzyModeDuration);  // waits for the table

    ASSERT_TRUE(StepUntil([&] { return Count("WoodenTableSpawned") == 1; }));
    const double landedAt = eng::Time::unscaledTime;
    EXPECT_TRUE(gm->chef->_woodenTable);
    EXPECT_TRUE(bar->_decreaseTime);

    const int scoreBefore = gm->score->_numericScore;
    int eaten = 0, prices = 0;
    // The limit of 10 real seconds ends the loop if the bar does not expire; the assertion after
    // it then fails.
    while (Count("BarExpired") == 0 && eng::Time::unscaledTime - landedAt < 10.0) {
        Step();
        if (Ready(TablePlate())) {
            // The price is read before the tap, as the handle may be dead after it.
            prices += TablePlate()->price;
            Tap(At(TablePlate()));
            ++eaten;
        }
    }
    ASSERT_EQ(Count("BarExpired"), 1);
    const double expiredAt = eng::Time::unscaledTime;
    // The factor divides the duration: 6 seconds at a factor of 1.5 would be over in 4.
    EXPECT_NEAR(expiredAt - landedAt, game::HungerBar::frenzyModeDuration / factor, 0.05);
    EXPECT_GE(eaten, 3);
    EXPECT_EQ(gm->score->_numericScore - scoreBefore, prices);
    EXPECT_TRUE(gm->dishStack->dishes.empty());  // table plates are not stacked
    EXPECT_TRUE(bar->isFrenzy);                  // nor do they feed the bar

    // Table and plate are gone one step after the expiry, whereas the mode changes only after
    // kLeaveDelay.
    Step();
    EXPECT_FALSE(gm->chef->_woodenTable);
    EXPECT_FALSE(Live(TablePlate()));
    ASSERT_TRUE(StepUntil([&] { return Mode() == "NormalGameMode"; }));
    EXPECT_NEAR(eng::Time::unscaledTime - expiredAt, game::FrenzyGameMode::kLeaveDelay, 0.05);
    EXPECT_FLOAT_EQ(bar->value(), savedValue);
    EXPECT_FLOAT_EQ(bar->maxValue(), savedMax);
    EXPECT_FLOAT_EQ(bar->_timeMultiplicativeFactor, factor);
    EXPECT_FALSE(bar->isFrenzy);
    EXPECT_FALSE(gm->returnFromFrenzy());  // taken by normal play, which clears the spots
    // A trigger still set could push the flow into another mode later on.
    for (const char* t : {"enterFrenzy", "SushiFalling", "enterTutorialMode", "returnFromFrenzy"})
        EXPECT_FALSE(gm->flow()->IsTriggerSet(t)) << t;
    EXPECT_TRUE(StepUntil(
        [&] { return Ready(gm->centerDish()) && Ready(gm->leftDish()) && Ready(gm->rightDish()); }));
}

TEST_F(FrenzyMode, TheContinueOffersClockRunsOnlyWhileNormalPlayIsInCharge) {
    const eng::RoutineScheduler& routines = eng::World::Get().routines();
    const eng::RoutineId first = Normal()->continueClock();
    ASSERT_TRUE(routines.IsRunning(first));
    DrawFrenzy();
    Step();
    EXPECT_FALSE(routines.IsRunning(first));
    ASSERT_TRUE(StepUntil([&] { return Count("WoodenTableSpawned") == 1; }));
    RunTheTimerOut();
    ASSERT_TRUE(StepUntil([&] { return Mode() == "NormalGameMode"; }));
    // Leaving normal play stops the routine and coming back starts a new one, hence the different
    // id; a clock that was merely paused would keep the old one.
    EXPECT_NE(Normal()->continueClock(), first);
    EXPECT_TRUE(routines.IsRunning(Normal()->continueClock()));
}

TEST_F(FrenzyMode, TheTableKnocksOffTheCounterPlatesThatAreThereCollapsesTheStacksAndShakesTheCamera) {
    DrawFrenzy(game::ServingSpot::Left);  // the left plate eaten last leaves its spot empty: it is skipped
    ASSERT_EQ(gm->dishStack->dishes.size(), 20u);  // left full by the draw
    // Copied because the landing empties the stack's own list, while the dishes themselves are
    // still to be checked.
    std::vector<eng::Ref<eng::GameObject>> stacked(gm->dishStack->dishes.begin(),
                                                   gm->dishStack->dishes.end());
    const eng::Ref<game::Sushi> center = gm->centerDish(), right = gm->rightDish();
    ASSERT_TRUE(StepUntil([&] { return Count("WoodenTableSpawned") == 1; }));

    // Knocked-off plates are still alive at this point, but gravity has them and they refuse
    // touches.
    for (const auto* s : {&center, &right}) {
        ASSERT_TRUE(Live(*s));
        EXPECT_FLOAT_EQ(Body(*s)->gravityScale(), 1.0f);
        EXPECT_FALSE((*s)->touchAreaEnabled());
    }
    EXPECT_TRUE(gm->dishStack->dishes.empty());
    for (auto& d : stacked) EXPECT_FLOAT_EQ(d->GetComponent<eng::Rigidbody2D>()->gravityScale(), 1.0f);
    auto* camera = eng::World::Get().Find("Main Camera");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetComponent<eng::Animator>()->currentStateName(), "CameraTrembling");

    Step(2);                                               // the knock-off acts in the next physics step
    EXPECT_NEAR(Body(center)->velocity().x, 0.0f, 1e-3f);  // straight up
    EXPECT_GT(Body(center)->velocity().y, 0.0f);
    EXPECT_GT(Body(right)->velocity().x, 0.0f);  // up and out to the right
    EXPECT_GT(Body(right)->velocity().y, 0.0f);
    float shake = 0.0f;
    // The largest offset over 20 frames is kept, since a single frame may catch the camera near
    // its rest position.
    for (int i = 0; i < 20; ++i, Step()) shake = std::max(shake, eng::Camera::main().position.Length());
    EXPECT_GT(shake, 0.03f);
    StepSeconds(1.0f);
    EXPECT_EQ(camera->GetComponent<eng::Animator>()->currentStateName(), "Still");
    // The shake has to end exactly at the origin, or the view would stay displaced.
    EXPECT_FLOAT_EQ(eng::Camera::main().position.Length(), 0.0f);
}

TEST_F(FrenzyMode, ATablePlateAnnouncedAfterTheTimerRanOutIsResetAtOnceAndTheNextFrenzyServesAgain) {
    UntilTheTableLands();
    RunTheTimerOut();
    // One landing right after the expiry, one long after normal play has resumed.
    for (float delay : {0.0f, 1.5f}) {
        StepSeconds(delay);
        game::Sushi* late = ServeOnTable();
        ASSERT_NE(late, nullptr);
        eng::Ref<game::Sushi> ref = late;
        eng::GameObject* root = late->root();  // pooled: outlives the plate behaviour
        const int announced = Announced(game::ServingSpot::Table);
        bool everTouchable = false;
        ASSERT_TRUE(StepUntil([&] {
            // Watched all the way to the announcement, because a plate that could be touched for
            // only a moment would look right by the end. Live comes first so that a dead handle is
            // not followed.
            everTouchable |= Live(ref) && ref->touchAreaEnabled();
            return Announced(game::ServingSpot::Table) > announced;
        }));
        EXPECT_TRUE(!Live(ref)) << "after " << delay << " s";
        EXPECT_FALSE(everTouchable);
        EXPECT_FALSE(root->activeSelf());
    }
    ASSERT_EQ(Mode(), "NormalGameMode");

    // A second frenzy with the same listeners: its plates are edible again.
    UntilTheTableLands();
    ASSERT_TRUE(StepUntil([&] { return Ready(TablePlate()); }));
    const int score = gm->score->_numericScore;
    const int price = TablePlate()->price;
    Tap(At(TablePlate()));
    EXPECT_EQ(gm->score->_numericScore, score + price);
}

TEST_F(FrenzyMode, DuringTheTutorialItReturnsToTheTutorial) {
    UntilTheTableLands();
    // Set only after the table has landed, so the way out must be chosen when the timer ends, not
    // when the frenzy begins.
    gm->SetTutorial(true);
    const int tutorials = Count("TutorialMode");
    RunTheTimerOut();
    Step();
    EXPECT_FALSE(gm->chef->_woodenTable);
    EXPECT_TRUE(StepUntil([&] { return Count("TutorialMode") > tutorials; }));
}

TEST_F(FrenzyMode, LosingTheLastLifeFadesToDeathWhileTheTimerRunsOnInRealTime) {
    bool deathLoaded = false;
    eng::SceneManager::RegisterScene("GameOver", [&] {
        deathLoaded = true;
        game::EventManager::CreateHost();
    });
    UntilTheTableLands();
    game::EventManager::TriggerEvent(game::events::LivesExhausted);
    EXPECT_FLOAT_EQ(eng::Time::timeScale(), 0.0f);
    // The timer drains on the stopped clock: the table goes, the hand-back waits for game time.
    Bar()->SetValue(0.1f);
    // Stops at whichever comes first, so the next line can show that the timer ran out before the
    // fade was done.
    ASSERT_TRUE(StepUntil([&] { return Count("BarExpired") == 1 || deathLoaded; }));
    ASSERT_FALSE(deathLoaded);
    Step();
    EXPECT_FALSE(gm->chef->_woodenTable);
    EXPECT_TRUE(Frenzy()->exited);
    EXPECT_EQ(Mode(), "FrenzyGameMode");
    EXPECT_TRUE(StepUntil([&] { return deathLoaded; }));
}

}  // namespace
