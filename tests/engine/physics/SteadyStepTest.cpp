/*
 * Proves that a settled physics frame makes no heap allocations. The scene is run for a while
 * uncounted, then the same frame function is repeated under an allocation counter. A contact
 * counter on the ball shows that the scene was still busy during the measurement.
 */
#include "tests/engine/physics/PhysicsFixture.h"
#include "tests/support/AllocationCounter.h"

namespace {

using eng::Vec2;
using test::PhysicsTest;

// Counts trigger and collision entries together, so the ball's passes through the zone and its
// bounces on the ground both add up.
struct Counter : eng::Behaviour {
    int contacts = 0;
    void OnTriggerEnter2D(eng::Collider2D&) override { ++contacts; }
    void OnCollisionEnter2D(const eng::Collision2D&) override { ++contacts; }
};

using SteadyStepTest = PhysicsTest;

// A busy scene: bodies resting on the ground, a ball bouncing on it inside a trigger, a parent
// moved every frame, forces and ray casts each frame.
TEST_F(SteadyStepTest, SteadyFramesDoNotAllocate) {
    eng::GameObject* ground = MakeBox("ground", {0, -3}, {10, 1});
    ground->tag = "ground";
    eng::GameObject* zone = MakeBox("zone", {4, -1}, {1, 3});
    zone->GetComponent<eng::BoxCollider2D>()->SetIsTrigger(true);
    // The ground's top is at -2.5 and the boxes are 0.6 high, so a centre at -2.2 starts them
    // exactly at rest on it.
    for (int i = 0; i < 8; ++i) MakeBody("rest", {-4.0f + 0.8f * i, -2.2f}, 1.0f, 0.3f, {0.7f, 0.6f});
    eng::Rigidbody2D* ball = MakeBody("ball", {4, 1}, 1.0f);
    ball->gameObject()->GetComponent<eng::BoxCollider2D>()->SetBounciness(1.0f);
    auto* heard = ball->gameObject()->AddComponent<Counter>();
    eng::GameObject* root = Create("root");
    MakeBox("piece", {0, 2}, {0.7f, 0.6f}, root)->AddComponent<eng::Rigidbody2D>()->SetGravityScale(0);

    auto frame = [&](int i) {
        root->transform().SetPosition({0.01f * (i % 100), 0});
        ball->AddForce({0.0f, 1.0f});
        (void)eng::Physics2D::Raycast({0, 2}, {0, 2}, 0.5f);
        Steps(1);
    };
    // Warm-up: storage that grows on first use does so here, outside the count.
    for (int i = 0; i < 100; ++i) frame(i);
    const int heardBefore = heard->contacts;
    long allocations = 0;
    {
        test::AllocationCounter counter;
        for (int i = 0; i < 300; ++i) frame(i);
        // Read inside the block, while the counter still exists. The checks come after it, so
        // their own allocations are not counted.
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_GE(heard->contacts, heardBefore + 3) << "contacts kept happening while we counted";
}

}  // namespace
