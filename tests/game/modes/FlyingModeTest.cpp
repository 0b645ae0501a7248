#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/Application.h"
#include "engine/ui/Button.h"
#include "game/dishes/FlyingSushi.h"
#include "game/modes/ContinueView.h"
#include "game/modes/SkyMarkers.h"
#include "game/services/AdShowScript.h"
#include "tests/game/modes/BonusScene.h"

namespace {

class FlyingMode : public test::BonusScene {
  protected:
    // Flying plates in play: announced, not yet eaten or fallen out.
    std::vector<game::FlyingSushi*> InTheAir() const {
        std::vector<game::FlyingSushi*> out;
        // Pool slots may be null or inactive, and GetComponent gives null for other kinds of
        // plate, so each condition filters out one of these.
        for (auto& g : gm->_sushiFactory->pooledObjects)
            if (g && g->activeSelf())
                if (auto* f = g->GetChild(0)->GetComponent<game::FlyingSushi>(); f && !f->destroyed)
                    out.push_back(f);
        return out;
    }
    // A falling plate well inside the screen, if any.
    game::FlyingSushi* Catchable() const {
        for (game::FlyingSushi* f : InTheAir()) {
            const eng::Vec2 p = f->piece()->transform().position();
            // Heights strictly between -3.0 and 3.5 pass: a plate at 3.4 is returned, one at 3.5
            // is still too high. The flag keeps out plates that are not yet on their way down.
            if (f->destroyIfInvisible && p.y < 3.5f && p.y > -3.0f) return f;
        }
        return nullptr;
    }
};

// Seeds that drew bursts of 10, 11, 13 and 14 plates when this was written.
class FlyingThrow : public FlyingMode, public ::testing::WithParamInterface<uint64_t> {};

TEST_P(FlyingThrow, APowerUpThrowsTenToFourteenPlatesAndThePhaseEndsWhenAllButOneAreOut) {
    // Seeding comes before the tap because the burst size is drawn as the phase starts and can be
    // read right after it.
    eng::Random::InitState(GetParam());
    TapPowerUp();
    EXPECT_EQ(Count("FlyingSushiMode"), 1);
    const int ordered = gm->sushiFallingNum();
    EXPECT_GE(ordered, game::FlyingSushiMode::kMinPlates);
    EXPECT_LT(ordered, game::FlyingSushiMode::kMaxPlatesExcluded);
    EXPECT_EQ(static_cast<int>(gm->chef->_orders.size()), ordered);
    const float restMass = gm->centerDish()->piece()->GetComponent<eng::Rigidbody2D>()->mass();
    // The chef winds up before the first throw.
    ASSERT_TRUE(StepUntil([&] { return gm->chef->IsAnimating(); }, 60));
    EXPECT_EQ(gm->chef->animator()->currentStateName(), "ServeAirStart");

    ASSERT_TRUE(StepUntil([&] { return Mode() != "FlyingSushiMode"; }, 1200));
    EXPECT_EQ(Mode(), "NormalGameMode");
    EXPECT_TRUE(gm->returnFromAir());
    // The phase ends one plate short: with 13 ordered, 12 have been announced and listed.
    EXPECT_EQ(Announced(game::ServingSpot::Air), ordered - 1);
    EXPECT_EQ(static_cast<int>(gm->sushiFalling().size()), ordered - 1);
    EXPECT_FLOAT_EQ(gm->chef->speed(), 1.0f);

    // Every plate thrown comes back down through the screen and is put away below it.
    ASSERT_TRUE(StepUntil([&] { return Count("FlyingSushiDestroy") == ordered - 1; }, 900));
    // An extra second gives a leftover order time to show itself as a further announcement.
    StepSeconds(1.0f);
    EXPECT_EQ(Announced(game::ServingSpot::Air), ordered - 1);
    EXPECT_TRUE(InTheAir().empty());
    // Bodies are reused, so a mass changed for the flight would carry over to the next plate made
    // from the same object.
    for (auto& g : gm->_sushiFactory->pooledObjects)
        EXPECT_FLOAT_EQ(g->GetChild(0)->GetComponent<eng::Rigidbody2D>()->mass(), restMass);
}

INSTANTIATE_TEST_SUITE_P(Bursts, FlyingThrow, ::testing::Values(5u, 1u, 3u, 10u),
                         [](const auto& info) { return "Seed" + std::to_string(info.param); });

TEST_F(FlyingMode, DuringTheTutorialThePhaseReturnsToTheTutorial) {
    gm->SetTutorial(true);
    // Noted after the flag is set, so that only an entry caused by what follows can raise it.
    const int tutorials = Count("TutorialMode");
    TapPowerUp();
    ASSERT_TRUE(StepUntil([&] { return Mode() != "FlyingSushiMode"; }, 1200));
    EXPECT_GT(Count("TutorialMode"), tutorials);
}

TEST_F(FlyingMode, AFallingPlateIsEatenTheMomentAFingerLandsOnIt) {
    TapPowerUp();
    game::FlyingSushi* plate = nullptr;
    ASSERT_TRUE(StepUntil([&] { return (plate = Catchable()) != nullptr; }, 600));
    const eng::Vec2 at = plate->piece()->transform().position();
    // It came back from above the screen, near where the throw starts again.
    EXPECT_NEAR(at.x, game::FlyingSushi::kReentryPoint.x, 1.0f);
    const float bar = Bar()->value();
    const int score = gm->score->_numericScore;
    const int stacked = static_cast<int>(gm->dishStack->dishes.size());
    const int eaten = Count("SushiTapped");
    const int price = plate->price;
    // The press destroys the plate, so position, price and the other figures are read first and
    // only the handle is asked afterwards.
    const eng::Ref<game::Sushi> ref = plate;
    Press(at);  // no release needed
    EXPECT_FALSE(ref);
    EXPECT_EQ(Count("SushiTapped"), eaten + 1);
    EXPECT_EQ(Count("FlyingSushiDestroy"), 1);
    EXPECT_NEAR(Bar()->value(), bar + game::HungerBar::_tapReward, 0.05f);
    EXPECT_EQ(gm->score->_numericScore, score + price);
    EXPECT_EQ(static_cast<int>(gm->dishStack->dishes.size()), stacked);  // flying plates are not stacked
}

// A plate falling over a counter plate is what the finger lands on: it is drawn on top, even when
// the counter plate's touch area was enabled after its own.
TEST_F(FlyingMode, AFallingPlateOverACounterPlateIsTheOneTheTapTakes) {
    TapPowerUp();
    ASSERT_TRUE(StepUntil([&] { return Ready(gm->centerDish()); }, 60));
    game::Sushi* counter = gm->centerDish().Get();
    auto* counterArea = counter->piece()->GetComponent<eng::BoxCollider2D>();
    game::FlyingSushi* plate = nullptr;
    eng::Vec2 at;
    // A point inside both touch areas, on the way from the falling plate to the counter plate.
    const auto underBoth = [&] {
        plate = Catchable();
        if (!plate) return false;
        const auto* area = plate->piece()->GetComponent<eng::BoxCollider2D>();
        const eng::Vec2 from = plate->piece()->transform().position();
        const eng::Vec2 to = counter->piece()->transform().position();
        // Tries 21 points in steps of a twentieth, both ends included; i = 5 is a quarter of the
        // way. The first hit stays in at, which the tap uses without a step in between, while both
        // plates are still there.
        for (int i = 0; i <= 20; ++i) {
            at = eng::Vec2::Lerp(from, to, static_cast<float>(i) / 20.0f);
            if (area->OverlapPoint(at) && counterArea->OverlapPoint(at)) return true;
        }
        return false;
    };
    ASSERT_TRUE(StepUntil(underBoth, 900));
    // Switching the area off and on makes the counter plate the one enabled last, so a choice by
    // latest enabling would take the wrong plate.
    counter->SetTouchAreaEnabled(false);
    counter->SetTouchAreaEnabled(true);
    const eng::Ref<game::Sushi> flying = plate;
    const int eaten = Count("SushiTapped");
    Tap(at);
    EXPECT_FALSE(flying);
    EXPECT_EQ(Count("FlyingSushiDestroy"), 1);
    EXPECT_EQ(Count("SushiTapped"), eaten + 1);
    EXPECT_EQ(gm->centerDish().Get(), counter);
    EXPECT_FALSE(counter->destroyed);
    EXPECT_EQ(counter->tapCounter, 0);
}

TEST_F(FlyingMode, AWasabiCounterPlateSlowsTheClockToAThirdForTwoSecondsOfGameTime) {
    ASSERT_NE(ServeOn(game::ServingSpot::Center, true, false), nullptr);
    TapPowerUp();
    ASSERT_TRUE(StepUntil([&] { return Ready(gm->centerDish()); }, 60));
    Tap(At(gm->centerDish()));
    EXPECT_FLOAT_EQ(eng::Time::timeScale(), game::FlyingSushiMode::kWasabiTimeScale);
    EXPECT_TRUE(gm->wasabiStun()->activeSelf());
    for (const auto& order : gm->chef->_orders)
        EXPECT_EQ(order.servingSpot, game::ServingSpot::Air);  // no replacement
    // Measured on the game clock, which itself runs slow: at a scale of one third, two seconds of
    // it take six real ones.
    const double t0 = eng::Time::time;
    ASSERT_TRUE(StepUntil([&] { return eng::Time::timeScale() == 1.0f; }, 900));
    EXPECT_NEAR(eng::Time::time - t0, game::FlyingSushiMode::kWasabiSeconds, 0.05);
    EXPECT_FALSE(gm->wasabiStun()->activeSelf());
}

TEST_F(FlyingMode, AFullStackIsPushedAsideWithoutALevelOrAFrenzy) {
    TapPowerUp();
    ASSERT_TRUE(StepUntil([&] { return Ready(gm->leftDish()); }, 60));
    game::DishStack* stack = gm->dishStack.Get();
    // Calls the stack's handler directly, so the left plate stays uneaten while the stacks fill to
    // one short of two full ones: with 10 to a stack the loop stops at 19 and the real tap brings
    // the twentieth.
    while (static_cast<int>(stack->dishes.size()) < 2 * stack->maxNumDishesPerStack - 1)
        stack->OnSushiTap(gm->leftDish().Get());
    const int levels = Count("LevelIncremented");
    Tap(At(gm->leftDish()));
    EXPECT_EQ(Count("StackFull"), 1);
    EXPECT_TRUE(stack->dishes.empty());
    EXPECT_EQ(Count("LevelIncremented"), levels);
    EXPECT_EQ(Normal()->_currLevel, 1);
    EXPECT_TRUE(StepUntil([&] { return Mode() == "NormalGameMode"; }, 1200));
    EXPECT_EQ(Count("FrenzyMode"), 0);
}

TEST_F(FlyingMode, TheBarEmptiedByWasabiEndsTheMealThroughNormalPlay) {
    eng::Application::SetOffline(true);  // no continue offer
    ASSERT_NE(ServeOn(game::ServingSpot::Right, true, false), nullptr);
    TapPowerUp();
    ASSERT_TRUE(StepUntil([&] { return Ready(gm->rightDish()); }, 60));
    Bar()->SetValue(0.5f);
    Tap(At(gm->rightDish()));
    EXPECT_EQ(Count("BarExpired"), 1);
    ASSERT_TRUE(StepUntil([&] { return Mode() == "GameOver"; }, 10));
    EXPECT_GE(Count("GameOver"), 1);
    EXPECT_FLOAT_EQ(eng::Time::timeScale(), 0.0f);
}

TEST_F(FlyingMode, LosingTheLastLifeFadesToDeath) {
    bool deathLoaded = false;
    // Takes the place of the real scene: it records the load and creates only the event host.
    eng::SceneManager::RegisterScene("GameOver", [&] {
        deathLoaded = true;
        game::EventManager::CreateHost();
    });
    ASSERT_NE(ServeOn(game::ServingSpot::Left, false, true), nullptr);
    TapPowerUp();
    ASSERT_TRUE(StepUntil([&] { return Ready(gm->leftDish()); }, 60));
    Tap(At(gm->leftDish()));
    EXPECT_EQ(Count("LivesExhausted"), 1);
    // The game clock stands still here, yet the fade has to get as far as loading the scene.
    EXPECT_FLOAT_EQ(eng::Time::timeScale(), 0.0f);
    EXPECT_TRUE(StepUntil([&] { return deathLoaded; }, 600));
    EXPECT_EQ(Count("ContinueMenu"), 0);
}

}  // namespace

namespace {

// The power-up taken in the frame the bar runs out: the continue offer decides first, and the
// plates fly once the game goes on (the phase began under the offer, and the game stood frozen).
TEST_F(FlyingMode, APowerUpTakenAsTheBarRunsOutWaitsForTheContinueOffer) {
    WaitForVideo();
    ASSERT_TRUE(game::AdShowScript::Instance->rewardedVideoLoaded);
    game::Paffe* p = PutPowerUpOnBelt();
    const eng::Vec2 at = p->gameObject()->transform().position();
    gm->TakeFirstAction();
    game::EventManager::TriggerEvent(game::events::NormalMode);
    Step();
    Press(at);
    gm->hungerBar->SetValue(0.0f);
    Release(at);
    ASSERT_TRUE(gm->showContinue());
    StepSeconds(1.0f);
    EXPECT_EQ(Mode(), "NormalGameMode");
    EXPECT_EQ(Count("FlyingSushiMode"), 0);
    game::NormalGameMode* normal = Normal();
    ASSERT_TRUE(normal->decrement);
    normal->continueView()->watch->Click();
    ASSERT_TRUE(StepUntil([&] { return Count("Resume") == 1; }));
    EXPECT_TRUE(StepUntil([&] { return Mode() == "FlyingSushiMode"; }, 120));
    EXPECT_FLOAT_EQ(eng::Time::timeScale(), 1.0f);
}

// A plate above the screen has its marker inside the view under the top edge, over where it is,
// smaller the higher it flies; a plate in view has none.
TEST(SkyMarkers, StandUnderTheTopEdgeOverThePlate) {
    using game::SkyMarkers;
    const eng::Vec2 centre{0.0f, 0.0f};
    eng::Vec2 at;
    float near = 0.0f, far = 0.0f;
    EXPECT_FALSE(SkyMarkers::Place({0.3f, 4.9f}, centre, 2.8125f, 5.0f, at, near));
    ASSERT_TRUE(SkyMarkers::Place({0.3f, 5.5f}, centre, 2.8125f, 5.0f, at, near));
    EXPECT_FLOAT_EQ(at.x, 0.3f);
    EXPECT_FLOAT_EQ(at.y, 5.0f - SkyMarkers::kInset);
    ASSERT_TRUE(SkyMarkers::Place({9.0f, 14.0f}, centre, 2.8125f, 5.0f, at, far));
    EXPECT_FLOAT_EQ(at.x, 2.8125f - SkyMarkers::kSideMargin);
    EXPECT_LT(far, near);
    EXPECT_FLOAT_EQ(far, SkyMarkers::kFarScale);
}

}  // namespace
