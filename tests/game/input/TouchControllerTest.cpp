#include <string>
#include <vector>

#include "engine/physics/BoxCollider2D.h"
#include "engine/render/SpriteRenderer.h"
#include "game/core/EventManager.h"
#include "game/input/ISwipeHandler.h"
#include "game/input/ITapHandler.h"
#include "game/input/TouchController.h"
#include "tests/support/GameWorld.h"

using eng::Vec2;
using game::TouchController;

namespace {

// A touchable box that writes down every gesture it gets.
class Probe : public eng::Behaviour, public game::ITapHandler, public game::ISwipeHandler {
  public:
    std::vector<std::string> calls;
    float angle = 0, velocity = 0;
    Vec2 delta{}, dragStart{};
    void OnTap() override { calls.push_back("tap"); }
    void OnPress() override { calls.push_back("press"); }
    void OnDrag(Vec2, Vec2, Vec2 start) override {
        calls.push_back("drag");
        dragStart = start;
    }
    void OnSwipe(float a, float v, Vec2 d) override {
        calls.push_back("swipe");
        angle = a;
        velocity = v;
        delta = d;
    }
};

class TouchControllerTest : public test::GameWorld {
  protected:
    void SetUp() override {
        GameWorld::SetUp();
        TouchController::dragThreshold = 0.4f;
        controller = Create("TouchController")->AddComponent<TouchController>();
        Step();  // the controller subscribes when it starts
    }
    Probe* MakeProbe(Vec2 at, Vec2 size = {1, 1}) {
        eng::GameObject* g = Create("probe");
        g->transform().SetPosition(at);
        auto* p = g->AddComponent<Probe>();
        auto* box = g->AddComponent<eng::BoxCollider2D>();
        box->SetSize(size);
        return p;
    }
    TouchController* controller = nullptr;
};

TEST_F(TouchControllerTest, APressThenAReleaseInPlaceIsATap) {
    Probe* p = MakeProbe({1, 1});
    Press({1.1f, 1.1f});
    EXPECT_EQ(p->calls, (std::vector<std::string>{"press"}));
    Release({1.1f, 1.1f});
    EXPECT_EQ(p->calls, (std::vector<std::string>{"press", "tap"}));
    EXPECT_EQ(controller->recordCount(), 0u);
}

TEST_F(TouchControllerTest, MovingExactlyTheThresholdIsNoDragAndFartherIs) {
    Probe* p = MakeProbe({1, 1}, {3, 3});
    Press({1, 1});
    MoveTo({1.4f, 1});  // exactly 0.4 from the start (float rounding aside: kept at or below)
    Release({1.4f, 1});
    ASSERT_GE(p->calls.size(), 2u);
    EXPECT_EQ(p->calls.back(), "tap");

    p->calls.clear();
    Press({1, 1});
    MoveTo({1.45f, 1});
    Release({1.45f, 1});
    EXPECT_EQ(p->calls, (std::vector<std::string>{"press", "drag", "swipe"}));  // never both tap and swipe
    EXPECT_FLOAT_EQ(p->velocity, 160.0f);
}

struct SwipeCase {
    Vec2 end;
    float angle;
};

TEST_F(TouchControllerTest, SwipeAnglesAreFoldedIntoTheUpperHalf) {
    // A wide box around the start point so every end point is reached by a drag.
    const Vec2 start{0.5f, 0.5f};
    const SwipeCase cases[] = {{{1, 1}, 45}, {{1, -1}, 45},   {{-1, 1}, 135},  {{-1, -0.5f}, 153.43f},
                               {{1, 0}, 0},  {{-1, 0}, -180}, {{0, 1.5f}, 90}, {{0, -1.5f}, 90}};
    for (const auto& c : cases) {
        Probe* p = MakeProbe(start, {0.6f, 0.6f});
        Press(start);
        MoveTo(start + c.end);
        Release(start + c.end);
        ASSERT_EQ(p->calls.back(), "swipe") << c.end.x << "," << c.end.y;
        EXPECT_NEAR(p->angle, c.angle, 0.05f) << c.end.x << "," << c.end.y;
        EXPECT_NEAR(p->delta.x, -c.end.x, 1e-3f);
        EXPECT_NEAR(p->delta.y, -c.end.y, 1e-3f);
        eng::Destroy(p->gameObject());
        Step();
    }
}

TEST_F(TouchControllerTest, TwoFingersCannotHoldTheSameObject) {
    Probe* p = MakeProbe({1, 1});
    Press({1, 1}, 0);
    Press({1.1f, 1.1f}, 1);
    EXPECT_EQ(p->calls, (std::vector<std::string>{"press"}));
    Release({1.1f, 1.1f}, 1);
    EXPECT_EQ(p->calls.size(), 1u);
    Release({1, 1}, 0);
    EXPECT_EQ(p->calls.back(), "tap");
}

TEST_F(TouchControllerTest, AFingerSlidingOntoAnObjectTakesItOnArrival) {
    Probe* p = MakeProbe({1, 1}, {0.5f, 0.5f});
    Press({-1, -1});  // empty space
    EXPECT_TRUE(p->calls.empty());
    MoveTo({1, 1});
    EXPECT_EQ(p->calls, (std::vector<std::string>{"press"}));
    MoveTo({1.5f, 1});  // 0.5 from the arrival point: now a drag
    EXPECT_EQ(p->dragStart, (Vec2{1, 1}));
}

TEST_F(TouchControllerTest, ATouchHeldAcrossTheOptionsIsForgottenAndTheNextOneIsNew) {
    Probe* p = MakeProbe({1, 1}, {2, 2});
    Press({1, 1});
    game::EventManager::TriggerEvent(game::events::OptionsDown);
    MoveTo({1.6f, 1});
    Release({1.6f, 1});  // lifted while disabled
    EXPECT_EQ(controller->recordCount(), 0u);
    game::EventManager::TriggerEvent(game::events::OptionsUp);
    Press({1.8f, 1});  // same finger, a new touch: pressed and tapped like any other
    Release({1.8f, 1});
    EXPECT_EQ(p->calls, (std::vector<std::string>{"press", "press", "tap"}));
}

// Whatever let the touch go, the old one never acts, even when it slides or lifts much later.
class TouchForgotten : public TouchControllerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(TouchForgotten, NeverActsAgain) {
    Probe* held = MakeProbe({1, 1});
    Probe* other = MakeProbe({-1, 1});
    Press({1, 1});
    Press({-2.5f, 1}, 1);  // a second finger on nothing
    const std::string why = GetParam();
    if (why == "cancelled") {
        Finger(0, eng::TouchPhase::Canceled, {1, 1});
        Finger(1, eng::TouchPhase::Canceled, {-2.5f, 1});
    } else if (why == "away") {  // the script cancels every finger down, as a screen does
        input.LoadText(R"({"frame": )" + std::to_string(eng::ScriptedInputBackend::CurrentFrame()) +
                       R"(, "app": "away"})");
        Step();
    } else {
        game::EventManager::RaiseUntyped(game::EventName{why});
        Step();
    }
    MoveTo({-1, 1}, 1);  // sliding onto a plate takes nothing
    Release({-1, 1}, 1);
    Release({1, 1});
    EXPECT_EQ(held->calls, (std::vector<std::string>{"press"})) << why;
    EXPECT_TRUE(other->calls.empty()) << why;
    EXPECT_EQ(controller->recordCount(), 0u);
    Tap({-1, 1});  // later touches act as ever
    EXPECT_EQ(other->calls, (std::vector<std::string>{"press", "tap"})) << why;
}

INSTANTIATE_TEST_SUITE_P(Causes, TouchForgotten,
                         ::testing::Values("OptionsUp", "ContinueMenu", "ContinueDown", "Resume", "cancelled",
                                           "away"));

TEST_F(TouchControllerTest, GameOverDisablesTheController) {
    Probe* p = MakeProbe({1, 1});
    game::EventManager::TriggerEvent(game::events::GameOver);
    Tap({1, 1});
    EXPECT_TRUE(p->calls.empty());
}

TEST_F(TouchControllerTest, AnObjectDestroyedWhileHeldGetsNothingMore) {
    Probe* p = MakeProbe({1, 1});
    Press({1, 1});
    std::vector<std::string> before = p->calls;
    eng::Destroy(p->gameObject());
    Step();
    Release({1, 1});  // must not touch the destroyed object
    EXPECT_EQ(before, (std::vector<std::string>{"press"}));
    EXPECT_EQ(controller->recordCount(), 0u);
}

TEST_F(TouchControllerTest, DisabledTouchAreasAndUntouchableObjectsAreNotTaken) {
    Probe* p = MakeProbe({1, 1});
    p->gameObject()->GetComponent<eng::BoxCollider2D>()->SetEnabled(false);
    Tap({1, 1});
    EXPECT_TRUE(p->calls.empty());
    eng::GameObject* plain = Create("plain");
    plain->AddComponent<eng::BoxCollider2D>();
    Tap({0, 0});  // a collider without a handler: no call, no crash
    EXPECT_EQ(controller->recordCount(), 0u);
}

}  // namespace

namespace {

// Two touch areas over one point: the one drawn on top takes the finger, however they were
// enabled. {order of the first, order of the second, which one wins}.
struct Overlap {
    int first, second;
    int winner;  // 0 or 1
};

class OverlappingAreas : public TouchControllerTest, public ::testing::WithParamInterface<Overlap> {};

TEST_P(OverlappingAreas, TheOneDrawnOnTopTakesTheTouch) {
    const Overlap c = GetParam();
    Probe* probes[2] = {MakeProbe({1, 1}), MakeProbe({1.2f, 1})};
    probes[0]->gameObject()->AddComponent<eng::SpriteRenderer>()->sortingOrder = c.first;
    probes[1]->gameObject()->AddComponent<eng::SpriteRenderer>()->sortingOrder = c.second;
    // The lower one is enabled last, as a counter plate under a falling one may be.
    auto* lower = probes[c.winner == 0 ? 1 : 0]->gameObject()->GetComponent<eng::BoxCollider2D>();
    lower->SetEnabled(false);
    Step();
    lower->SetEnabled(true);
    Tap({1.1f, 1});
    EXPECT_EQ(probes[c.winner]->calls, (std::vector<std::string>{"press", "tap"}));
    EXPECT_TRUE(probes[1 - c.winner]->calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Orders, OverlappingAreas,
                         ::testing::Values(Overlap{60, 51, 0}, Overlap{51, 60, 1},
                                           Overlap{51, 51, 1}));  // a tie: the one drawn later

}  // namespace
