/*
 * Checks how keyed values are sampled over time and how a clip stores its timed events. The curve
 * tests build a curve through chained Key calls, sample it at chosen times and compare the result
 * with a number worked out by hand. The clip test reads the stored event list back without running
 * an animator.
 */
#include <gtest/gtest.h>

#include <array>

#include "engine/anim/AnimationClip.h"
#include "tests/engine/anim/AnimTestSupport.h"
#include "tests/support/CaseName.h"

using eng::AnimationCurve;
using eng::AnimProperty;
using eng::Interpolation;

namespace {

// Sample fills a caller-owned buffer of four floats; a scalar curve is read from the first of
// them.
float At(const AnimationCurve& c, float t) {
    std::array<float, 4> v{};
    c.Sample(t, v);
    return v[0];
}

struct InterpCase {
    Interpolation mode;
    float t;
    float expected;
};

class CurveInterpolation : public ::testing::TestWithParam<InterpCase> {};

TEST_P(CurveInterpolation, SamplesBetweenTwoKeys) {
    const InterpCase c = GetParam();
    AnimationCurve curve("", AnimProperty::LocalRotation, c.mode);
    curve.Key(1.0f, 10.0f).Key(3.0f, 30.0f);
    EXPECT_NEAR(At(curve, c.t), c.expected, 1e-4f);
}

// EaseInOut at 1.5 is a quarter of the way from 1 to 3, and 3 * 0.25^2 - 2 * 0.25^3 = 0.15625,
// which gives 13.125. The Step rows show that a key counts from its own time on: 2.9 still holds
// 10, 3.0 is already 30.
INSTANTIATE_TEST_SUITE_P(
    Modes, CurveInterpolation,
    ::testing::Values(InterpCase{Interpolation::Linear, 0.0f, 10.0f},  // before the first key
                      InterpCase{Interpolation::Linear, 2.0f, 20.0f},
                      InterpCase{Interpolation::Linear, 5.0f, 30.0f},  // after the last key
                      InterpCase{Interpolation::Step, 2.9f, 10.0f},
                      InterpCase{Interpolation::Step, 3.0f, 30.0f},
                      InterpCase{Interpolation::EaseInOut, 1.5f, 10.0f + 20.0f * 0.15625f},
                      InterpCase{Interpolation::EaseInOut, 2.0f, 20.0f}),
    [](const auto& i) {
        const Interpolation m = i.param.mode;
        const char* mode = m == Interpolation::Linear ? "Linear"
                           : m == Interpolation::Step ? "Step"
                                                      : "EaseInOut";
        return test::CaseName(std::string(mode) + " at " + test::Num(i.param.t));
    });

TEST(EaseOutBack, OvershootsALittleAndLandsExactlyOnTheLastKey) {
    AnimationCurve curve("", AnimProperty::LocalPositionY, Interpolation::EaseOutBack);
    curve.Key(0.0f, -2.0f).Key(0.5f, 1.3f);
    float peak = -100.0f;
    for (int i = 0; i <= 100; ++i) peak = std::max(peak, At(curve, 0.5f * i / 100.0f));
    // The keys lie 1.3 - (-2.0) = 3.3 apart, so this is the overshoot as a share of the whole
    // movement: a peak of 1.63 would give 0.1.
    const float overshoot = (peak - 1.3f) / 3.3f;
    EXPECT_GT(overshoot, 0.05f);
    EXPECT_LT(overshoot, 0.15f);
    EXPECT_EQ(At(curve, 0.5f), 1.3f);  // exact, not merely near
    EXPECT_EQ(At(curve, 0.75f), 1.3f);
    EXPECT_EQ(At(curve, 0.0f), -2.0f);
}

TEST(AnimationCurve, KeyInterpolationOverridesTheCurvesAndGovernsTheWayToTheNextKey) {
    AnimationCurve curve("", AnimProperty::LocalRotation, Interpolation::Linear);
    curve.Key(0.0f, 0.0f, Interpolation::Step).Key(1.0f, 10.0f).Key(2.0f, 20.0f);
    EXPECT_EQ(At(curve, 0.99f), 0.0f);           // held by the first key
    EXPECT_NEAR(At(curve, 1.5f), 15.0f, 1e-5f);  // linear from the curve
}

TEST(AnimationCurve, KeysAreSortedAndAKeyAtTheSameTimeReplacesTheOldOne) {
    AnimationCurve curve("", AnimProperty::LocalPosition, Interpolation::Linear);
    // The third call replaces {2, 4} at time 1 with {4, 8}, so halfway gives {2, 4}; with the old
    // key it would be {1, 2}.
    curve.Key(1.0f, eng::Vec2{2, 4}).Key(0.0f, eng::Vec2{0, 0}).Key(1.0f, eng::Vec2{4, 8});
    ASSERT_EQ(curve.keys().size(), 2u);
    std::array<float, 4> v{};
    curve.Sample(0.5f, v);
    EXPECT_FLOAT_EQ(v[0], 2.0f);
    EXPECT_FLOAT_EQ(v[1], 4.0f);
}

TEST(AnimationCurve, RefusesKeysOfTheWrongKind) {
    animtest::LogCapture log;
    AnimationCurve position("", AnimProperty::LocalPosition, Interpolation::Linear);
    // A position curve takes Vec2 keys, so these three are refused with one error each; the float
    // on the active curve below makes the fourth.
    position.Key(0.0f, 1.0f).Key(0.0f, true).Key(0.0f, eng::Color{});
    EXPECT_TRUE(position.keys().empty());
    AnimationCurve active("", AnimProperty::Active, Interpolation::Linear);
    active.Key(0.0f, 1.0f).Key(0.5f, false);
    EXPECT_EQ(active.keys().size(), 1u);
    EXPECT_EQ(log.errors, 4);
}

TEST(AnimationClip, EventsAreKeptInTimeOrderAndClampedIntoTheClip) {
    eng::AnimationClip clip("c", 1.0f);
    // Times outside the clip move to its nearer end, 2.0 to 1.0 and -1.0 to 0.0. Events at equal
    // times keep the order they were added in, so b stays before b2.
    clip.AddEvent(0.5f, "b").AddEvent(2.0f, "end").AddEvent(-1.0f, "start").AddEvent(0.5f, "b2");
    ASSERT_EQ(clip.events().size(), 4u);
    EXPECT_EQ(clip.events()[0].function, "start");
    EXPECT_EQ(clip.events()[0].time, 0.0f);
    EXPECT_EQ(clip.events()[1].function, "b");
    EXPECT_EQ(clip.events()[2].function, "b2");
    EXPECT_EQ(clip.events()[3].time, 1.0f);
}

}  // namespace
