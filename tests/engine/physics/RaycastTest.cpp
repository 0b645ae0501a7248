/*
 * Tests ray and point queries against box colliders: what counts as a hit, which of several
 * overlapping boxes wins, and how the result follows changes in shape, layer, activity and bodies.
 * Apart from the removal of a body, the checks run without a physics step after a change, so
 * queries must see the new state at once. A hit names the collider and also an object, which is
 * the body's if the collider has one and otherwise the collider's own.
 */
#include "tests/engine/physics/PhysicsFixture.h"
#include "tests/support/CaseName.h"

namespace {

using eng::Physics2D;
using eng::Vec2;
using test::PhysicsTest;

using RaycastTest = PhysicsTest;

// Where the collider sits decides which object the hit is about.
enum class Carrier { Own, SameObject, Parent };
class RaycastCarrierTest : public PhysicsTest, public ::testing::WithParamInterface<Carrier> {};

TEST_P(RaycastCarrierTest, OriginInsideIsAHitAtDistanceZeroOnTheBodysObject) {
    eng::GameObject* root = Create("root");
    root->transform().SetPosition({1, 1});
    eng::GameObject* piece = MakeBox("piece", {1, 1}, {0.7f, 0.6f}, root);
    eng::GameObject* expected = piece;
    if (GetParam() == Carrier::SameObject) piece->AddComponent<eng::Rigidbody2D>()->SetGravityScale(0);
    if (GetParam() == Carrier::Parent) {
        root->AddComponent<eng::Rigidbody2D>()->SetGravityScale(0);
        expected = root;
    }
    // The touch controller casts from the finger in the direction of the point itself.
    const Vec2 p{1.2f, 0.9f};
    // The box spans 0.65 to 1.35 in x and 0.7 to 1.3 in y, so p is inside and the hit is the
    // origin itself. The later point at x 1.4 is outside and its ray leads further away.
    eng::RaycastHit2D hit = Physics2D::Raycast(p, p, 0.5f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.distance, 0.0f);
    EXPECT_EQ(hit.point, p);
    EXPECT_EQ(hit.collider->gameObject(), piece);
    EXPECT_EQ(hit.gameObject, expected);
    EXPECT_EQ(hit.rigidbody != nullptr, GetParam() != Carrier::Own);
    EXPECT_FALSE(Physics2D::Raycast({1.4f, 1.0f}, {1.4f, 1.0f}, 0.5f)) << "just outside, ray going away";
}
INSTANTIATE_TEST_SUITE_P(Carriers, RaycastCarrierTest,
                         ::testing::Values(Carrier::Own, Carrier::SameObject, Carrier::Parent),
                         [](const auto& i) {
                             switch (i.param) {
                                 case Carrier::Own:
                                     return std::string("OwnStaticBody");
                                 case Carrier::SameObject:
                                     return std::string("BodyOnTheSameObject");
                                 default:
                                     return std::string("BodyOnTheParent");
                             }
                         });

TEST_F(RaycastTest, RayFindsTheNearestColliderWithinItsLength) {
    MakeBox("far", {4, 0});
    MakeBox("near", {2, 0});
    MakeBox("behind", {-2, 0});
    // The direction's length does not matter: (10, 0) still gives a distance in world units, 2 -
    // 0.5 = 1.5 to the near box's left side. "far" is made first, so the order of creation does
    // not decide.
    eng::RaycastHit2D hit = Physics2D::Raycast({0, 0}, {10, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.gameObject->name, "near");
    EXPECT_NEAR(hit.distance, 1.5f, 1e-4f);
    EXPECT_NEAR(hit.point.x, 1.5f, 1e-4f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-4f);
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {1, 0}, 1.4f)) << "too short";
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {0, 0}, 10.0f)) << "no direction: only containment counts";
    EXPECT_EQ(Physics2D::Raycast({0, 0}, {0, -1}).collider, nullptr);
}

TEST_F(RaycastTest, DisabledInactiveAndDyingCollidersAreNeverHit) {
    eng::GameObject* off = MakeBox("off", {0, 0});
    eng::GameObject* hidden = MakeBox("hidden", {0, 0});
    eng::GameObject* parent = Create("parent");
    eng::GameObject* child = MakeBox("child", {0, 0}, {1, 1}, parent);
    eng::GameObject* dying = MakeBox("dying", {0, 0});
    off->GetComponent<eng::BoxCollider2D>()->SetEnabled(false);
    hidden->SetActive(false);
    parent->SetActive(false);
    // No step follows before the query, so a collider must drop out as soon as Destroy is called
    // on its object.
    eng::Destroy(dying);
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {1, 0}, 0.1f));
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr);

    parent->SetActive(true);
    EXPECT_EQ(Physics2D::Raycast({0, 0}, {1, 0}, 0.1f).gameObject, child);
    off->GetComponent<eng::BoxCollider2D>()->SetEnabled(true);
    EXPECT_EQ(Physics2D::Raycast({0, 0}, {1, 0}, 0.1f).gameObject, off) << "enabled most recently wins";
}

TEST_F(RaycastTest, AmongOverlappingCollidersTheLastEnabledWins) {
    eng::GameObject* a = MakeBox("a", {0, 0}, {2, 2});
    eng::GameObject* b = MakeBox("b", {0.5f, 0}, {2, 2});
    // The point at x 0.2 lies in both boxes: a spans -1 to 1 and b spans -0.5 to 1.5.
    EXPECT_EQ(Physics2D::OverlapPoint({0.2f, 0}), b->GetComponent<eng::Collider2D>());
    a->SetActive(false);
    a->SetActive(true);
    EXPECT_EQ(Physics2D::Raycast({0.2f, 0}, {1, 0}).gameObject, a);
    // Reshaping is not enabling.
    b->GetComponent<eng::BoxCollider2D>()->SetSize({3, 3});
    EXPECT_EQ(Physics2D::Raycast({0.2f, 0}, {1, 0}).gameObject, a);
}

TEST_F(RaycastTest, LayerMaskAndTriggersFilterHits) {
    eng::GameObject* zone = MakeBox("zone", {0, 0}, {4, 4});
    zone->GetComponent<eng::BoxCollider2D>()->SetIsTrigger(true);
    eng::GameObject* area = MakeBox("area", {0, 0});
    area->layer = 5;
    EXPECT_EQ(Physics2D::Raycast({0, 0}, {1, 0}).gameObject, area);
    // The mask has one bit per layer; ~(1u << 5) takes out area's layer and leaves zone, which is
    // a trigger.
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {1, 0}, 1.0f, ~(1u << 5))) << "triggers are not hit by default";
    Physics2D::SetQueriesHitTriggers(true);
    EXPECT_EQ(Physics2D::Raycast({0, 0}, {1, 0}, 1.0f, ~(1u << 5)).gameObject, zone);
}

TEST_F(RaycastTest, ShapeFollowsOffsetSizeAndScale) {
    eng::GameObject* g = MakeBox("g", {0, 0}, {0.71f, 0.62f});
    auto* box = g->GetComponent<eng::BoxCollider2D>();
    box->SetOffset({0.05f, -0.02f});
    // In x the box spans 0.05 ± 0.355, that is -0.305 to 0.405, so 0.39 is in and -0.32 is out.
    EXPECT_TRUE(Physics2D::OverlapPoint({0.39f, 0.0f}));
    EXPECT_FALSE(Physics2D::OverlapPoint({-0.32f, 0.0f}));
    g->transform().SetLocalScale({2.0f, 2.0f});  // offset and size both scale
    // Doubled, the right side is at 2 × 0.405 = 0.81, between the two points.
    EXPECT_TRUE(Physics2D::OverlapPoint({0.8f, 0.0f}));
    EXPECT_FALSE(Physics2D::OverlapPoint({0.82f, 0.0f}));
    g->transform().SetLocalScale({0.0f, 0.0f});
    EXPECT_FALSE(Physics2D::OverlapPoint({0.0f, 0.0f})) << "a box without area has no shape";
    // Scale 1 must bring the shape back after zero removed it. Turned by 90 degrees, the side of
    // length 4 stands upright, so the box reaches about 2 units up and about 0.5 sideways.
    g->transform().SetLocalScale({1.0f, 1.0f});
    box->SetSize({4, 1});
    g->transform().SetRotation(90.0f);
    EXPECT_TRUE(Physics2D::OverlapPoint({0.0f, 1.9f}));
    EXPECT_FALSE(Physics2D::OverlapPoint({1.9f, 0.0f}));
}

TEST_F(RaycastTest, CollidersReHostWhenBodiesComeAndGo) {
    eng::GameObject* root = Create("root");
    eng::GameObject* piece = MakeBox("piece", {0, 0}, {1, 1}, root);
    EXPECT_EQ(Physics2D::Raycast({0, 0}, {1, 0}).gameObject, piece);
    eng::Rigidbody2D* rb = root->AddComponent<eng::Rigidbody2D>();
    // The new body on the parent takes over the child's collider at once, without a step.
    EXPECT_EQ(Physics2D::Raycast({0, 0}, {1, 0}).gameObject, root);
    eng::Destroy(rb);
    // The removal is checked after a step; by then the collider stands on its own again and piece
    // is the object hit.
    Steps(1);
    EXPECT_EQ(Physics2D::Raycast({0, 0}, {1, 0}).gameObject, piece);
    EXPECT_EQ(piece->GetComponent<eng::Collider2D>()->attachedRigidbody(), nullptr);
}

}  // namespace
