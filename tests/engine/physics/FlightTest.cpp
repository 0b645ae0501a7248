#include <cmath>

#include "tests/engine/physics/PhysicsFixture.h"
#include "tests/support/CaseName.h"

namespace {

using eng::Vec2;
using test::PhysicsTest;

// What the plate template is expected to use: light enough that a swipe (160) throws it
// clear of the screen, with an inertia that turns the spin impulse of 3 into a lively
// three to four turns a second rather than a blur.
constexpr float kPlateMass = 0.3f;
constexpr float kPlateInertia = 0.12f;
constexpr float kPlateLinearDrag = 0.0f;
constexpr float kPlateAngularDrag = 0.05f;
constexpr Vec2 kPlateBox{0.7f, 0.6f};

// The visible world at 9:16, plus the plate's own size as the off-screen margin.
bool OutOfScreen(Vec2 p) {
    return p.x < -2.8125f - kPlateBox.x || p.x > 2.8125f + kPlateBox.x || p.y < -5.0f - kPlateBox.y ||
           p.y > 5.0f + kPlateBox.y;
}

struct Throw {
    float angle;
    float force;
    float minRise;     // how far above the counter it gets at least
    float maxSeconds;  // until it is off screen
};
class PlateFlightTest : public PhysicsTest, public ::testing::WithParamInterface<Throw> {};

TEST_P(PlateFlightTest, SwipedPlateFliesSpinsAndLeavesTheScreen) {
    const Throw t = GetParam();
    const Vec2 start{0.0f, 0.55f};  // the centre counter spot
    eng::Rigidbody2D* rb = MakeBody("plate", start, 0.0f, kPlateMass, kPlateBox);
    rb->SetInertia(kPlateInertia);
    rb->SetLinearDrag(kPlateLinearDrag);
    rb->SetAngularDrag(kPlateAngularDrag);
    Steps(5);  // served, weightless

    rb->SetGravityScale(1.0f);
    const float rad = t.angle * eng::kDeg2Rad;
    rb->AddForce(Vec2{std::cos(rad), std::sin(rad)} * t.force);
    rb->AddTorque(-eng::Sign(90.0f - t.angle) * 3.0f, eng::ForceMode2D::Impulse);

    float top = start.y, seconds = 0.0f;
    while (!OutOfScreen(rb->position()) && seconds < 3.0f) {
        Steps(1);
        seconds += kDt;
        top = std::max(top, rb->position().y);
    }
    EXPECT_LE(seconds, t.maxSeconds);
    EXPECT_GE(top - start.y, t.minRise) << "it flies up, not just away";
    if (t.angle == 90.0f) {
        EXPECT_EQ(rb->transform().rotation(), 0.0f) << "straight up, no spin";
    } else {
        EXPECT_GT(std::fabs(rb->transform().rotation()), 180.0f) << "it spins";
    }
}
INSTANTIATE_TEST_SUITE_P(Swipes, PlateFlightTest,
                         ::testing::Values(Throw{45, 160, 2.0f, 1.0f}, Throw{90, 160, 4.5f, 1.0f},
                                           Throw{135, 160, 2.0f, 1.0f}, Throw{153.4f, 160, 0.8f, 1.0f},
                                           Throw{0, 160, 0.0f, 1.0f},
                                           // the frenzy's knock-offs
                                           Throw{90, 260, 5.0f, 0.5f}, Throw{45, 260, 3.0f, 0.5f},
                                           Throw{135, 260, 3.0f, 0.5f},
                                           // a forced swipe: no force, just the spin, and it drops
                                           Throw{0, 0, 0.0f, 1.2f}),
                         [](const auto& i) {
                             return test::CaseName("at " + test::Num(i.param.angle) + " degrees with force " +
                                                   test::Num(i.param.force));
                         });

}  // namespace
