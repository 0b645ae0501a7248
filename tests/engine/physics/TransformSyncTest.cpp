/*
 * Checks that transforms and physics bodies stay in step in both directions. Writing a transform,
 * or that of a parent, teleports the body, and queries see the new place without a step. Each
 * physics step writes the body's world pose back through its parents. The last test runs one scene
 * twice and demands identical floats.
 */
#include "tests/engine/physics/PhysicsFixture.h"

namespace {

using eng::Physics2D;
using eng::Vec2;
using test::PhysicsTest;

using TransformSyncTest = PhysicsTest;

TEST_F(TransformSyncTest, TransformWritesTeleportBodiesAndKeepTheirVelocity) {
    eng::Rigidbody2D* rb = MakeBody("b", {0, 0});
    rb->SetVelocity({1.0f, 0.0f});
    Steps(1);
    rb->transform().SetPosition({5.0f, 2.0f});
    rb->transform().SetRotation(30.0f);
    EXPECT_TRUE(Physics2D::OverlapPoint({5.0f, 2.0f})) << "queries see the move before the next step";
    Steps(1);
    // The next step starts from the teleported place with the old velocity: 5 + 1 * 0.02 = 5.02.
    EXPECT_NEAR(rb->position().x, 5.0f + kDt, 1e-5f);
    EXPECT_NEAR(rb->position().y, 2.0f, 1e-5f);
    EXPECT_NEAR(rb->rotation(), 30.0f, 1e-4f);
    EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-6f);
}

TEST_F(TransformSyncTest, MovingAParentTeleportsTheBodiesBelowIt) {
    // The plate layout: a bare root, and bodies on its children.
    eng::GameObject* root = Create("root");
    eng::GameObject* piece = MakeBox("piece", {0.0f, 0.1f}, {0.7f, 0.6f}, root);
    auto* rb = piece->AddComponent<eng::Rigidbody2D>();
    rb->SetGravityScale(0.0f);
    Steps(2);
    for (int i = 1; i <= 10; ++i) {
        root->transform().SetPosition({0.1f * i, 0.0f});  // dragged or animated
        Steps(1);
        EXPECT_NEAR(rb->position().x, 0.1f * i, 1e-5f);
        EXPECT_NEAR(rb->position().y, 0.1f, 1e-5f);
    }
    // The step's write-back must not turn the parent's movement into a local offset, or the child
    // would be moved twice on the next drag.
    EXPECT_NEAR(piece->transform().localPosition().x, 0.0f, 1e-5f) << "the child stays put on its root";
    // The root ended at x = 1.0, so the ray starts in the middle of the piece's new place.
    EXPECT_EQ(Physics2D::Raycast({1.0f, 0.1f}, {1, 0}, 0.5f).gameObject, piece);
}

TEST_F(TransformSyncTest, StepsWriteWorldPosesBackThroughParents) {
    eng::GameObject* root = Create("root");
    root->transform().SetPosition({2.0f, 1.0f});
    root->transform().SetRotation(90.0f);
    // The position given here is in world space, so the piece starts on top of its root whatever
    // the root's rotation.
    eng::GameObject* piece = MakeBox("piece", {2.0f, 1.0f}, {1, 1}, root);
    auto* rb = piece->AddComponent<eng::Rigidbody2D>();
    rb->SetVelocity({1.0f, 0.0f});  // world units, whatever the parent's rotation
    Steps(50);
    const Vec2 p = piece->transform().position();
    // World x goes from 2 to 2 + 1 * 0.02 * 50 = 3. Read along the rotated parent's axes, the same
    // velocity would have moved it in y.
    EXPECT_NEAR(p.x, 3.0f, 1e-3f);
    EXPECT_LT(p.y, -1.0f) << "it falls in the world, not along the parent's axes";
    EXPECT_NEAR(p.x, rb->position().x, 1e-4f);
    EXPECT_NEAR(p.y, rb->position().y, 1e-4f);
    EXPECT_EQ(root->transform().position(), Vec2(2.0f, 1.0f));
}

TEST_F(TransformSyncTest, StaticCollidersFollowTheirTransform) {
    eng::GameObject* wall = MakeBox("wall", {0, 0});
    EXPECT_TRUE(Physics2D::OverlapPoint({0, 0}));
    // No step runs between this write and the queries, so the queries themselves must pick up the
    // move.
    wall->transform().SetPosition({3, 0});
    EXPECT_FALSE(Physics2D::OverlapPoint({0, 0}));
    EXPECT_EQ(Physics2D::OverlapPoint({3, 0}), wall->GetComponent<eng::Collider2D>());
}

// Same inputs, same results: two runs of one little scene end bit for bit alike.
TEST_F(TransformSyncTest, RunsAreDeterministic) {
    auto run = [&] {
        // Both runs need a fresh world, or leftovers of the first would take part in the second.
        eng::Engine::Reset();
        eng::PhysicsWorld::Install();
        MakeBox("floor", {0, -3}, {10, 1});
        std::vector<eng::Rigidbody2D*> bodies;
        for (int i = 0; i < 6; ++i) {
            eng::Rigidbody2D* rb = MakeBody("b", {-1.5f + 0.55f * i, 0.7f * i}, 1.0f, 0.3f, {0.7f, 0.6f});
            // The sideways push differs per body, from -120 for i = 0 to 80 for i = 5, so the
            // boxes spread and collide instead of moving alike.
            rb->AddForce({40.0f * (i - 3), 160.0f});
            rb->AddTorque(-3.0f, eng::ForceMode2D::Impulse);
            bodies.push_back(rb);
        }
        StepSeconds(3.0f);
        // Results are copied out as plain floats because the next run's reset comes before the
        // comparison.
        std::vector<float> out;
        for (eng::Rigidbody2D* rb : bodies) {
            out.push_back(rb->position().x);
            out.push_back(rb->position().y);
            out.push_back(rb->rotation());
        }
        return out;
    };
    const std::vector<float> first = run();
    EXPECT_EQ(run(), first);
}

}  // namespace
