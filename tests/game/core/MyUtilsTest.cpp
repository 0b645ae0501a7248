/*
 * Checks the helpers that turn touches into angles and world points, place bounds on the screen,
 * tell when an object has left the view and find an interface on an object. The geometry tests
 * share a camera of 1080 by 1920 pixels with a half-height of 5 units, so 960 / 5 = 192 pixels
 * make one unit and the half-width is 540 / 192 = 2.8125.
 */
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "game/core/MyUtils.h"
#include "game/input/ISwipeHandler.h"
#include "game/input/ITapHandler.h"
#include "tests/support/TestWorld.h"

using game::MyUtils;

namespace {

class MyUtilsTest : public test::TestWorld {
  protected:
    // The main camera is shared state, so every value the tests depend on is set here, after the
    // base set-up.
    void SetUp() override {
        TestWorld::SetUp();
        eng::Camera& cam = eng::Camera::main();
        cam.pixelWidth = 1080;
        cam.pixelHeight = 1920;
        cam.orthographicSize = 5.0f;
        cam.position = {};
    }
    float PixelsPerUnit() const { return eng::Camera::main().pixelsPerUnit(); }
    float LeftEdgeX() const { return -eng::Camera::main().halfWidth(); }
};

struct AngleCase {
    eng::Vec2 end;
    float degrees;
};

// World y points up but the angle counts downward as positive, so the end point (1, 1), up and to
// the right, gives -45.
TEST_F(MyUtilsTest, ComputeAngleMeasuresWithTheYAxisDown) {
    const AngleCase cases[] = {{{1, 1}, -45}, {{1, -1}, 45}, {{-1, 0}, 180},
                               {{1, 0}, 0},   {{0, 1}, -90}, {{0, -1}, 90}};
    for (const auto& c : cases)
        EXPECT_NEAR(MyUtils::ComputeAngle({0, 0}, c.end), c.degrees, 1e-4f) << c.end.x << "," << c.end.y;
}

TEST_F(MyUtilsTest, TouchPointsTurnIntoWorldPoints) {
    const eng::Vec2 centre = MyUtils::GetTouchWorldPosition({540, 960, 0});
    EXPECT_NEAR(centre.x, 0.0f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-5f);
    const eng::Vec2 corner = MyUtils::GetTouchWorldPosition({0, 0, 0});  // bottom left
    EXPECT_NEAR(corner.x, -2.8125f, 1e-4f);
    EXPECT_NEAR(corner.y, -5.0f, 1e-4f);
}

// The box spans x -1 to 1 and y 1 to 2. At 192 pixels per unit it is 384 by 192, its left side is
// at 540 - 192 = 348 and its top at 1920 - (960 + 384) = 576.
TEST_F(MyUtilsTest, BoundsToScreenRectIsTopDown) {
    const eng::Rect r = MyUtils::BoundsToScreenRect({{-1, 1}, {1, 2}});
    EXPECT_NEAR(r.width, 2 * PixelsPerUnit(), 1e-3f);
    EXPECT_NEAR(r.height, PixelsPerUnit(), 1e-3f);
    EXPECT_NEAR(r.x, 540 - PixelsPerUnit(), 1e-3f);
    EXPECT_NEAR(r.y, 1920 - (960 + 2 * PixelsPerUnit()), 1e-3f);  // measured from the top
}

TEST_F(MyUtilsTest, AnObjectWithoutASpriteIsOutAsSoonAsItsPivotLeaves) {
    eng::GameObject* g = Create();
    g->transform().SetPosition({LeftEdgeX(), 0});  // pivot exactly on the left edge
    EXPECT_FALSE(MyUtils::isObjectOutOfScreen(g));
    g->transform().SetPosition({LeftEdgeX() - 0.001f, 0});
    EXPECT_TRUE(MyUtils::isObjectOutOfScreen(g));
}

// With no sprite set the box has no size, so the margin of a whole size is zero and only the
// strict comparison at the edge is left to see: 5.0 is in, 5.01 is out.
TEST_F(MyUtilsTest, ASpriteCountsAsOutOnlyAWholeSizeBeyondTheEdge) {
    eng::GameObject* g = Create();
    g->AddComponent<eng::SpriteRenderer>();  // no sprite: a point box at the position
    g->transform().SetPosition({LeftEdgeX(), 0});
    EXPECT_FALSE(MyUtils::isObjectOutOfScreen(g));
    // Above the top by less than nothing: the strict comparisons let the edge itself count as in.
    g->transform().SetPosition({0, 5.0f});
    EXPECT_FALSE(MyUtils::isObjectOutOfScreen(g));
    g->transform().SetPosition({0, 5.01f});
    EXPECT_TRUE(MyUtils::isObjectOutOfScreen(g));
}

struct Tapper : eng::Behaviour, game::ITapHandler {
    void OnTap() override {}
    void OnPress() override {}
};
struct Swiper : eng::Behaviour, game::ISwipeHandler {
    void OnDrag(eng::Vec2, eng::Vec2, eng::Vec2) override {}
    void OnSwipe(float, float, eng::Vec2) override {}
};
struct Plain : eng::Behaviour {};

// The search stops at the first behaviour whether or not it fits. On the second object Plain comes
// first, so the Tapper behind it is not found; the order in which components are added therefore
// matters.
TEST_F(MyUtilsTest, GetInterfaceLooksOnlyAtTheFirstBehaviour) {
    eng::GameObject* first = Create();
    first->AddComponent<eng::SpriteRenderer>();  // engine parts are not behaviours
    auto* tapper = first->AddComponent<Tapper>();
    EXPECT_EQ(MyUtils::GetInterface<game::ITapHandler>(first), tapper);
    EXPECT_EQ(MyUtils::GetInterface<game::ISwipeHandler>(first), nullptr);

    eng::GameObject* second = Create();
    second->AddComponent<Plain>();
    second->AddComponent<Tapper>();
    EXPECT_EQ(MyUtils::GetInterface<game::ITapHandler>(second), nullptr);
    EXPECT_EQ(MyUtils::GetInterface<game::ITapHandler>(nullptr), nullptr);
}

}  // namespace
