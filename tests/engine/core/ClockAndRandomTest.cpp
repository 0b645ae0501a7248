/*
 * Checks the frame clocks and the seeded random draws. The clocks are static state in eng::Time
 * that moves only as frames are stepped, so an expected total is the sum of the steps taken
 * earlier in the same test, less whatever was held or dropped. The random generator is shared as
 * well, so each random test seeds it before drawing.
 */
#include <algorithm>
#include <set>
#include <string>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "tests/support/TestWorld.h"

namespace {

class ClockTest : public test::TestWorld {};

TEST_F(ClockTest, GameDeltaIsClampedAndScaledRealDeltaIsNot) {
    eng::Time::SetTimeScale(0.5f);
    Step(1, 1.0f);
    EXPECT_FLOAT_EQ(eng::Time::unscaledDeltaTime, 1.0f);
    // The one-second step is first cut to kMaxDeltaTime and then halved by the time scale.
    EXPECT_FLOAT_EQ(eng::Time::deltaTime, eng::Time::kMaxDeltaTime * 0.5f);
    eng::Time::SetTimeScale(0.0f);
    Step(1, 0.1f);
    EXPECT_FLOAT_EQ(eng::Time::deltaTime, 0.0f);
    // 1.0 and 0.1 add up in full: neither the clamp nor the zero scale touches real time.
    EXPECT_NEAR(eng::Time::unscaledTime, 1.1, 1e-6);
}

// Every hold stops game and real time; only being away stops the app's own time too.
struct HoldCase {
    const char* name;
    eng::Time::Hold hold;
    // Whether appDeltaTime goes on during this hold.
    bool appTimeRuns;
};

class ClockHolds : public ClockTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(ClockHolds, HeldClocksStandStillUntilTheHoldIsLifted) {
    const HoldCase c = GetParam();
    eng::Time::SetHeld(c.hold, true);
    Step(3, 0.1f);
    EXPECT_EQ(eng::Time::time, 0.0);
    EXPECT_EQ(eng::Time::unscaledTime, 0.0);
    EXPECT_FLOAT_EQ(eng::Time::appDeltaTime, c.appTimeRuns ? 0.1f : 0.0f);
    // Frames are counted even while the clocks stand still.
    EXPECT_EQ(eng::Time::frameCount, 3);
    eng::Time::SetHeld(c.hold, false);
    Step(1, 0.1f);
    // Only the step after the release counts; the 0.3 seconds spent held are not made up.
    EXPECT_NEAR(eng::Time::unscaledTime, 0.1, 1e-6);
    EXPECT_NEAR(eng::Time::time, 0.1, 1e-6);
}

// The last argument names each run after its case. The test framework needs these names to be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Holds, ClockHolds,
                         ::testing::Values(HoldCase{"Away", eng::Time::Hold::Away, false},
                                           HoldCase{"Advert", eng::Time::Hold::Advert, true},
                                           HoldCase{"AdvertReport", eng::Time::Hold::AdvertReport, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClockTest, AFrameLongerThanTheAwayLimitFeedsNothingOnceARunSetsIt) {
    Step(1, 10.0f);  // a bare engine feeds any step
    EXPECT_FLOAT_EQ(eng::Time::unscaledDeltaTime, 10.0f);
    // From here a frame longer than kAwayFrame is dropped whole, not clamped to the limit.
    eng::Time::SetAwayAfter(eng::Time::kAwayFrame);
    Step(1, 10.0f);
    EXPECT_FLOAT_EQ(eng::Time::unscaledDeltaTime, 0.0f);
    EXPECT_FLOAT_EQ(eng::Time::appDeltaTime, 0.0f);
    Step(1, eng::Time::kAwayFrame);  // exactly the limit still counts
    EXPECT_FLOAT_EQ(eng::Time::unscaledDeltaTime, eng::Time::kAwayFrame);
    // The next frame counts as three seconds long whatever Step passes, which puts it over the
    // limit. The frame after it is measured normally again.
    eng::Time::StallNextFrame(3.0f);  // whatever the loop measured
    Step(1, 0.01f);
    EXPECT_FLOAT_EQ(eng::Time::unscaledDeltaTime, 0.0f);
    Step(1, 0.01f);
    EXPECT_FLOAT_EQ(eng::Time::unscaledDeltaTime, 0.01f);
}

TEST(RandomTest, IntegerDrawsAreHalfOpen) {
    eng::Random::InitState(7);
    std::set<int> seen;
    // With 5000 draws over 20 values, missing one by chance is next to impossible, and the fixed
    // seed makes the outcome repeat.
    for (int i = 0; i < 5000; ++i) seen.insert(eng::Random::Range(20, 40));
    EXPECT_EQ(*seen.begin(), 20);
    EXPECT_EQ(*seen.rbegin(), 39);
    EXPECT_EQ(seen.size(), 20u);
    // An empty range gives its lower bound.
    EXPECT_EQ(eng::Random::Range(5, 5), 5);
    EXPECT_EQ(eng::Random::Range(0, 1), 0);
}

TEST(RandomTest, FloatDrawsIncludeBothBounds) {
    eng::Random::InitState(7);
    for (int i = 0; i < 1000; ++i) {
        float f = eng::Random::Range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
    }
    EXPECT_FLOAT_EQ(eng::Random::Range(2.0f, 2.0f), 2.0f);
}

TEST(RandomTest, TheSameSeedGivesTheSameSequence) {
    auto draw = [] {
        std::vector<int> v;
        for (int i = 0; i < 50; ++i) v.push_back(eng::Random::Range(0, 1000));
        return v;
    };
    eng::Random::InitState(99);
    auto a = draw();
    eng::Random::InitState(99);
    // Seeding again restarts the sequence, so all 50 draws must match in order.
    EXPECT_EQ(a, draw());
    eng::Random::InitState(100);
    EXPECT_NE(a, draw());
}

}  // namespace
