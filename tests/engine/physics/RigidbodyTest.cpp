/*
 * Checks how a Rigidbody2D answers to forces, gravity, time scale and being switched off, moved or
 * destroyed. Steps(n) counts physics steps of kDt, while Step(n) counts frames, and the two differ
 * as frames are 1/60 s long. Most expected values are worked out from mass, force and kDt, so a
 * force that is lost or acts twice shows in the velocity. Forces wait for the next step; impulses
 * act at once on a body that is being simulated.
 */
#include <cmath>

#include "tests/engine/physics/PhysicsFixture.h"
#include "tests/support/CaseName.h"

namespace {

using eng::ForceMode2D;
using eng::Vec2;
using test::PhysicsTest;

using RigidbodyTest = PhysicsTest;

TEST_F(RigidbodyTest, ForceQueuedBetweenStepsActsForExactlyOneStep) {
    eng::Rigidbody2D* rb = MakeBody("b", {0, 0}, 0.0f, 2.0f);
    Steps(1);
    rb->AddForce({6.0f, 0.0f});
    rb->AddForce({4.0f, 4.0f});  // forces queued since the last step add up
    EXPECT_EQ(rb->velocity(), Vec2(0, 0)) << "a force waits for the step it acts in";
    Steps(1);
    const Vec2 v = rb->velocity();
    // Force times step over mass, with a step of 0.02 s: (6 + 4) * 0.02 / 2 = 0.1 along x and 4 *
    // 0.02 / 2 = 0.04 along y.
    EXPECT_NEAR(v.x, 10.0f * kDt / 2.0f, 1e-6f);
    EXPECT_NEAR(v.y, 4.0f * kDt / 2.0f, 1e-6f);
    Steps(10);
    EXPECT_NEAR(rb->velocity().x, v.x, 1e-6f) << "the force must not act again";
    EXPECT_NEAR(rb->velocity().y, v.y, 1e-6f);
    // Eleven steps, the one in which the force acted and the ten after it: velocity is updated
    // before position, so the first already moves the body by a full v * kDt.
    EXPECT_NEAR(rb->transform().position().x, v.x * kDt * 11, 1e-5f);
}

TEST_F(RigidbodyTest, ImpulseChangesVelocityAtOnce) {
    eng::Rigidbody2D* rb = MakeBody("b", {0, 0}, 0.0f, 4.0f);
    // The impulse is kept until the body is made, then gives 8 / 4 = 2 and -4 / 4 = -1.
    rb->AddForce({8.0f, -4.0f}, ForceMode2D::Impulse);  // before the body even exists
    Steps(1);
    EXPECT_NEAR(rb->velocity().x, 2.0f, 1e-6f);
    EXPECT_NEAR(rb->velocity().y, -1.0f, 1e-6f);
    rb->AddForce({4.0f, 0.0f}, ForceMode2D::Impulse);
    // No step has run since the impulse; 4 / 4 = 1 is added straight away.
    EXPECT_NEAR(rb->velocity().x, 3.0f, 1e-6f);
    rb->SetMass(2.0f);
    // The new mass leaves the speed of 3 as it is and counts only for what comes after: 2 / 2 = 1
    // more makes 4.
    rb->AddForce({2.0f, 0.0f}, ForceMode2D::Impulse);  // meets the new mass
    Steps(1);
    EXPECT_NEAR(rb->velocity().x, 4.0f, 1e-6f);
}

struct GravityCase {
    float scale;
    int steps;
};
class GravityScaleTest : public PhysicsTest, public ::testing::WithParamInterface<GravityCase> {};

TEST_P(GravityScaleTest, FallsAtScaledGravity) {
    const GravityCase c = GetParam();
    eng::Rigidbody2D* rb = MakeBody("b", {0, 3}, c.scale);
    Steps(c.steps);
    // With scale 1, 25 steps of 0.02 s give -9.81 * 0.5 = -4.905.
    const float expectV = -9.81f * c.scale * kDt * c.steps;
    EXPECT_NEAR(rb->velocity().y, expectV, 1e-4f);
    EXPECT_EQ(rb->velocity().x, 0.0f);
    if (c.scale == 0.0f)
        EXPECT_EQ(rb->transform().position(), Vec2(0, 3)) << "weightless bodies rest";
    else
        EXPECT_LT(rb->transform().position().y, 3.0f);
}
// The cases are named after their scale alone, and GoogleTest wants unique names, so a second case
// with the same scale needs a different naming.
INSTANTIATE_TEST_SUITE_P(Scales, GravityScaleTest,
                         ::testing::Values(GravityCase{0.0f, 50}, GravityCase{1.0f, 25},
                                           GravityCase{0.3f, 25}),
                         [](const auto& i) { return test::CaseName("scale " + test::Num(i.param.scale)); });

TEST_F(RigidbodyTest, TorqueImpulseSpinsByTorqueOverInertia) {
    // A 1 x 1 box of 1 kg has inertia 1/6.
    eng::Rigidbody2D* rb = MakeBody("b", {0, 0});
    Steps(1);
    EXPECT_NEAR(rb->inertia(), 1.0f / 6.0f, 1e-5f);
    rb->AddTorque(0.5f, ForceMode2D::Impulse);
    Steps(1);
    const float w = 0.5f / (1.0f / 6.0f) * eng::kRad2Deg;  // 3 rad/s
    // Box2D damps the spin within the step by 1 / (1 + dt * drag). One step has run since the
    // impulse, so the factor appears once.
    const float drag = 1.0f / (1.0f + kDt * rb->angularDrag());
    EXPECT_NEAR(rb->angularVelocity(), w * drag, 1e-3f);
    EXPECT_GT(rb->transform().rotation(), 0.0f) << "positive torque turns counter-clockwise";

    // An explicit inertia wins over the shape's, and a torque force acts for one step.
    eng::Rigidbody2D* heavy = MakeBody("h", {5, 0});
    heavy->SetInertia(2.0f);
    // Without drag the speed gained in the first step is still there after the third: 100 * 0.02 /
    // 2 = 1 rad/s, about 57.3 degrees a second.
    heavy->SetAngularDrag(0.0f);
    heavy->AddTorque(100.0f);
    Steps(3);
    EXPECT_NEAR(heavy->angularVelocity(), 100.0f * kDt / 2.0f * eng::kRad2Deg, 1e-3f);
}

TEST_F(RigidbodyTest, FrozenRotationIgnoresTorque) {
    eng::Rigidbody2D* rb = MakeBody("b", {0, 0});
    rb->SetFreezeRotation(true);
    rb->AddTorque(3.0f, ForceMode2D::Impulse);
    Steps(5);
    EXPECT_EQ(rb->angularVelocity(), 0.0f);
    EXPECT_EQ(rb->transform().rotation(), 0.0f);
}

TEST_F(RigidbodyTest, NothingStepsAtTimeScaleZeroAndQueuedForcesWait) {
    eng::Rigidbody2D* rb = MakeBody("b", {0, 0}, 1.0f);
    eng::Time::SetTimeScale(0.0f);
    // Queued while time stands still. It must survive 30 frames without a step and then act in
    // just one of the five that follow, giving 50 * 0.02 = 1.
    rb->AddForce({50.0f, 0.0f});
    Step(30);
    EXPECT_EQ(eng::PhysicsWorld::Get().stepCount(), 0);
    EXPECT_EQ(rb->transform().position(), Vec2(0, 0));
    eng::Time::SetTimeScale(1.0f);
    Step(6);  // 0.1 s of 1/60 frames makes five steps
    EXPECT_EQ(eng::PhysicsWorld::Get().stepCount(), 5);
    EXPECT_NEAR(rb->velocity().x, 50.0f * kDt, 1e-5f);
}

TEST_F(RigidbodyTest, HalfTimeScaleHalvesTheSteps) {
    MakeBody("b", {0, 0});
    // One real second makes half a game second, and 0.5 / 0.02 is 25 steps.
    eng::Time::SetTimeScale(0.5f);
    Step(60);  // one real second
    EXPECT_EQ(eng::PhysicsWorld::Get().stepCount(), 25);
}

TEST_F(RigidbodyTest, InactiveOrDisabledBodiesStandStillAndComeBackAtRest) {
    eng::Rigidbody2D* rb = MakeBody("b", {0, 0}, 1.0f);
    Steps(10);
    ASSERT_LT(rb->velocity().y, 0.0f);
    rb->gameObject()->SetActive(false);
    const Vec2 at = rb->transform().position();
    Steps(10);
    EXPECT_EQ(rb->transform().position(), at);
    rb->AddForce({100.0f, 0.0f}, ForceMode2D::Impulse);  // ignored while out of the simulation
    rb->gameObject()->SetActive(true);
    EXPECT_EQ(rb->velocity(), Vec2(0, 0)) << "a pooled body must not keep its old flight";

    // The same again through the component's own switch, with the object left active.
    rb->SetEnabled(false);
    Steps(10);
    EXPECT_EQ(rb->transform().position(), at);
    rb->SetEnabled(true);
    Steps(1);
    EXPECT_LT(rb->transform().position().y, at.y);
    // Shows that the impulse given while the object was inactive was dropped and not merely put
    // off.
    EXPECT_NEAR(rb->transform().position().x, at.x, 1e-6f);
}

TEST_F(RigidbodyTest, ABodyLeavesTheStepsLeftInItsFrameOnceItsParentGoesOrItIsMarkedToDie) {
    // Each way out is taken between two steps of one frame, before anything is really gone.
    const std::pair<const char*, void (*)(eng::Rigidbody2D*)> ways[] = {
        {"parent deactivated", [](eng::Rigidbody2D* rb) { rb->gameObject()->parent()->SetActive(false); }},
        {"object destroyed", [](eng::Rigidbody2D* rb) { eng::Destroy(rb->gameObject()); }},
        {"parent destroyed", [](eng::Rigidbody2D* rb) { eng::Destroy(rb->gameObject()->parent()); }},
        {"body removed", [](eng::Rigidbody2D* rb) { eng::Destroy(rb); }},
    };
    for (const auto& [name, leave] : ways) {
        eng::GameObject* holder = Create("holder");
        eng::Rigidbody2D* rb = MakeBody("b", {0, 0}, 1.0f);
        rb->gameObject()->SetParent(holder);
        Steps(3);
        ASSERT_LT(rb->velocity().y, 0.0f) << name;
        // The bodies are falling at this point, so one that stayed in the simulation would move in
        // the next step.
        leave(rb);
        const Vec2 at = rb->transform().position();
        // Steps the physics directly, without a frame, so the deferred destruction has not
        // happened yet and rb can still be read.
        eng::PhysicsWorld::Get().Step();
        EXPECT_EQ(rb->transform().position(), at) << name;
        // Lets a frame end, so that what was marked is gone before the next way is tried.
        Steps(1);
    }
}

TEST_F(RigidbodyTest, KinematicBodiesMoveByVelocityOnly) {
    // Gravity is on and a force is added as well, so that either would show if it acted. Only the
    // velocity counts: 50 steps of 0.02 s at speed 1 give x = 1.
    eng::Rigidbody2D* rb = MakeBody("k", {0, 0}, 1.0f);
    rb->SetBodyType(eng::RigidbodyType2D::Kinematic);
    rb->SetVelocity({1.0f, 0.0f});
    rb->AddForce({100.0f, 100.0f});
    Steps(50);
    EXPECT_NEAR(rb->transform().position().x, 1.0f, 1e-4f);
    EXPECT_NEAR(rb->transform().position().y, 0.0f, 1e-6f);
}

TEST_F(RigidbodyTest, EngineResetLeavesNoBodiesBehind) {
    MakeBody("a", {0, 0});
    MakeBox("wall", {3, 0});
    Steps(2);
    EXPECT_EQ(eng::PhysicsWorld::Get().bodyCount(), 2);
    eng::Engine::Reset();
    EXPECT_EQ(eng::PhysicsWorld::Get().bodyCount(), 0);
    // Physics is installed anew after the reset, and the body made next must fall as usual.
    eng::PhysicsWorld::Install();
    eng::Rigidbody2D* rb = MakeBody("b", {0, 0}, 1.0f);
    Steps(1);
    EXPECT_LT(rb->velocity().y, 0.0f);
}

}  // namespace
