/*
 * Tests which contact callbacks reach which scripts, with what data, and how layers, destruction
 * and reshaping change them. Bodies are dropped or driven into boxes for a fixed time, and the
 * scripts on them append lines to one shared log or keep the collision they were given, so that
 * the number and order of callbacks can be checked. Resting heights follow from the shapes: the
 * ground's top is at -2.5, so a body one unit high comes to rest with its centre at -2.
 */
#include "tests/engine/physics/PhysicsFixture.h"
#include "tests/support/CaseName.h"

namespace {

using eng::Vec2;
using test::ContactLog;
using test::PhysicsTest;

class ContactTest : public PhysicsTest {
  protected:
    std::vector<std::string> log;
    // A falling body (the death screen's writing), a trigger zone on its way and the ground.
    eng::Rigidbody2D* Faller(Vec2 at = {0, 2}) {
        eng::Rigidbody2D* rb = MakeBody("writing", at, 1.0f);
        rb->gameObject()->tag = "writing";
        rb->gameObject()->AddComponent<ContactLog>(&log, "writing");
        return rb;
    }
    eng::GameObject* Ground() {
        eng::GameObject* g = MakeBox("ground", {0, -3}, {10, 1});
        g->tag = "ground";
        return g;
    }
};

TEST_F(ContactTest, TriggerThenCollisionReachBothSidesWithTags) {
    Faller();
    eng::GameObject* zone = MakeBox("zone", {0, 0}, {4, 0.5f});
    zone->tag = "trigger";
    zone->GetComponent<eng::BoxCollider2D>()->SetIsTrigger(true);
    zone->AddComponent<ContactLog>(&log, "zone");
    Ground()->AddComponent<ContactLog>(&log, "ground");
    StepSeconds(2.0f);
    // Each line is the script's own name, the kind of contact and the other object's tag; the zone
    // is tagged "trigger", hence the doubled word. In both pairs the falling body hears first.
    // Resting on the ground for the remaining time adds no further line.
    EXPECT_EQ(log, (std::vector<std::string>{"writing trigger trigger", "zone trigger writing",
                                             "writing collision ground", "ground collision writing"}));
}

TEST_F(ContactTest, CollisionCarriesBothSidesAndReachesTheBodysObject) {
    // The collider sits on a child; the script sits on the object with the body.
    eng::GameObject* root = Create("root");
    root->transform().SetPosition({0, 0});
    root->tag = "plate";
    eng::GameObject* piece = MakeBox("piece", {0, 0}, {1, 1}, root);
    piece->tag = "piece";
    auto* rb = root->AddComponent<eng::Rigidbody2D>();
    struct Probe : eng::Behaviour {
        eng::Collision2D seen;
        int calls = 0;
        void OnCollisionEnter2D(const eng::Collision2D& c) override {
            // Copied so the test can look at it after the steps; the count would show a contact
            // entered twice.
            seen = c;
            ++calls;
        }
    };
    auto* onRoot = root->AddComponent<Probe>();
    auto* onPiece = piece->AddComponent<Probe>();
    eng::GameObject* ground = Ground();
    StepSeconds(1.5f);
    ASSERT_EQ(onRoot->calls, 1);
    ASSERT_EQ(onPiece->calls, 1);
    // Plain names describe the object that was hit, and those with "other" describe the receiver's
    // own side. The ground has no body, so rigidbody is null.
    const eng::Collision2D& c = onRoot->seen;
    EXPECT_EQ(c.gameObject, ground);
    EXPECT_EQ(c.collider, ground->GetComponent<eng::Collider2D>());
    EXPECT_EQ(c.rigidbody, nullptr);
    EXPECT_EQ(c.otherCollider, piece->GetComponent<eng::Collider2D>());
    EXPECT_EQ(c.otherRigidbody, rb);
    EXPECT_GT(c.relativeVelocity.y, 1.0f) << "the ground comes up at the falling body";
    EXPECT_NEAR(c.normal.y, 1.0f, 1e-3f) << "the ground pushes the body up";
    EXPECT_GE(c.contactCount, 1);
}

struct MatrixCase {
    bool ignore;
    bool collide;
};
class LayerMatrixTest : public ContactTest, public ::testing::WithParamInterface<MatrixCase> {};

TEST_P(LayerMatrixTest, IgnoredLayersPassThroughEachOther) {
    constexpr int kPlates = 8;
    eng::Physics2D::IgnoreLayerCollision(kPlates, kPlates, GetParam().ignore);
    eng::Rigidbody2D* a = MakeBody("a", {-1, 0});
    eng::Rigidbody2D* b = MakeBody("b", {1, 0});
    a->gameObject()->layer = kPlates;
    b->gameObject()->layer = kPlates;
    a->gameObject()->AddComponent<ContactLog>(&log, "a");
    // The facing sides are 1 unit apart and close at 4 units per second. Bodies that pass through
    // each other swap their order in x, while colliding ones do not, which is what the last check
    // reads.
    a->SetVelocity({2, 0});
    b->SetVelocity({-2, 0});
    Steps(50);
    EXPECT_EQ(!log.empty(), GetParam().collide);
    EXPECT_EQ(a->position().x > b->position().x, !GetParam().collide);
}
INSTANTIATE_TEST_SUITE_P(Matrix, LayerMatrixTest,
                         ::testing::Values(MatrixCase{true, false}, MatrixCase{false, true}),
                         [](const auto& i) { return std::string(i.param.ignore ? "Ignored" : "Colliding"); });

TEST_F(ContactTest, ChangingLayerOrMatrixLateStillFilters) {
    eng::Rigidbody2D* a = MakeBody("a", {0, 0}, 1.0f);
    a->gameObject()->AddComponent<ContactLog>(&log, "a");
    Ground();
    StepSeconds(1.5f);
    ASSERT_EQ(log.size(), 1u);
    ASSERT_NEAR(a->position().y, -2.0f, 0.05f) << "resting on the ground";
    a->gameObject()->layer = 3;
    // Ground() sets no layer, so this pairs layer 3 with the default 0.
    eng::Physics2D::IgnoreLayerCollision(3, 0);
    StepSeconds(1.0f);
    EXPECT_EQ(log.size(), 1u);
    // The ground's underside is at -3.5, so a centre below -4 means the whole body has passed
    // through it.
    EXPECT_LT(a->position().y, -4.0f) << "a contact already made is dropped too";
}

TEST_F(ContactTest, DestroyingObjectsInsideCallbacksIsSafe) {
    // Whoever lands destroys itself and the ground; three land in the same step.
    struct Destroyer : eng::Behaviour {
        void OnCollisionEnter2D(const eng::Collision2D& c) override {
            eng::Destroy(c.gameObject);
            eng::Destroy(gameObject());
        }
    };
    eng::Ref<eng::GameObject> ground(Ground());
    std::vector<eng::Ref<eng::GameObject>> fallers;
    for (int i = 0; i < 3; ++i) {
        eng::Rigidbody2D* rb = MakeBody("faller", {-2.0f + 2.0f * i, 0}, 1.0f);
        // Destroyer is added ahead of the log script, so the object is already being destroyed
        // when the log's turn comes. All three start at the same height and land together, so the
        // same ground is passed to Destroy three times.
        rb->gameObject()->AddComponent<Destroyer>();
        rb->gameObject()->AddComponent<ContactLog>(&log, "second script");
        fallers.emplace_back(rb->gameObject());
    }
    StepSeconds(1.5f);
    EXPECT_FALSE(ground);
    for (auto& f : fallers) EXPECT_FALSE(f) << "every lander heard of its landing";
    EXPECT_TRUE(log.empty()) << "nothing more reaches an object being destroyed";
    EXPECT_EQ(eng::PhysicsWorld::Get().bodyCount(), 0);
    Steps(10);
}

TEST_F(ContactTest, ReshapingInsideATriggerDoesNotEnterAgain) {
    eng::Rigidbody2D* rb = MakeBody("b", {0, 0});
    eng::GameObject* zone = MakeBox("zone", {0, 0}, {3, 3});
    zone->GetComponent<eng::BoxCollider2D>()->SetIsTrigger(true);
    zone->tag = "trigger";
    rb->gameObject()->AddComponent<ContactLog>(&log, "b");
    // The box grows from 1 to 1.38, well inside the 3 × 3 zone, so the overlap does not end
    // although the shape keeps changing.
    for (int i = 0; i < 20; ++i) {
        rb->transform().SetLocalScale({1.0f + 0.02f * i, 1.0f + 0.02f * i});  // a popping animation
        Steps(1);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"b trigger trigger"}));
    // Switching off and on is a new entry.
    rb->gameObject()->SetActive(false);
    Steps(1);
    rb->gameObject()->SetActive(true);
    Steps(1);
    EXPECT_EQ(log.size(), 2u);
}

}  // namespace
