/*
 * Checks where the UI layout puts things: the canvas size for different outputs, elements anchored
 * to an edge, and children of a scaled or turned parent. Tests change the output through the
 * camera or change a transform, then ask NodeOf for the result, which lays the canvas out again
 * first.
 */
#include <gtest/gtest.h>

#include "engine/ui/Image.h"
#include "tests/engine/ui/UIFixture.h"

namespace {

using eng::Vec2;

class LayoutTest : public test::UIFixture {
  protected:
    void SetOutput(int w, int h) {
        eng::Camera::main().pixelWidth = w;
        eng::Camera::main().pixelHeight = h;
    }
    // Lays the canvas out as a frame would.
    const eng::UINode& NodeOf(eng::Component* c) {
        // Called for the layout it performs; the point is off the screen and the answer is
        // dropped. Without it lastNode() would still describe the state before the test's latest
        // change.
        eng::UISystem::Get().ButtonAt({-1.0f, -1.0f});
        return c->gameObject()->GetComponent<eng::RectTransform>()->lastNode();
    }
};

TEST_F(LayoutTest, CanvasScalesByTheSmallerRatioAndGrowsTheOtherWay) {
    struct Case {
        int w, h;
        float scale;
        Vec2 size;
    };
    const Case cases[] = {{1080, 1920, 1.0f, {1080, 1920}},
                          {540, 960, 0.5f, {1080, 1920}},
                          {1080, 2340, 1.0f, {1080, 2340}},          // taller: more height
                          {1920, 1080, 0.5625f, {3413.33f, 1920}}};  // landscape: more width
    // The scale is the smaller of w / 1080 and h / 1920. For 1920 x 1080 those are 1.78 and
    // 0.5625, so the canvas is 1920 / 0.5625 = 3413.33 wide and 1080 / 0.5625 = 1920 high.
    for (const Case& c : cases) {
        SetOutput(c.w, c.h);
        EXPECT_FLOAT_EQ(canvas->scaleFactor(), c.scale) << c.w << "x" << c.h;
        EXPECT_NEAR(canvas->size().x, c.size.x, 0.01f);
        EXPECT_NEAR(canvas->size().y, c.size.y, 0.01f);
    }
}

TEST_F(LayoutTest, AnchoredElementsStickToTheirEdge) {
    auto* corner = Create("corner", canvas->gameObject())->AddComponent<eng::RectTransform>();
    corner->Place({1.0f, 1.0f}, {1.0f, 1.0f}, {-20.0f, -30.0f}, {200.0f, 100.0f});
    corner->gameObject()->AddComponent<eng::Image>();
    auto* bar = Create("bar", canvas->gameObject())->AddComponent<eng::RectTransform>();
    bar->Stretch(40.0f, 0.0f, 40.0f, 0.0f);
    // Only y is changed from here on, so x keeps its stretch and 40 margins. With both y anchors
    // equal, the height is sizeDelta.y alone, and the pivot at 0 makes it grow upwards from the
    // edge.
    bar->anchorMin.y = bar->anchorMax.y = 0.0f;  // a strip along the bottom...
    bar->pivot.y = 0.0f;
    bar->sizeDelta.y = 120.0f;
    bar->gameObject()->AddComponent<eng::Image>();
    for (const Vec2 out : {Vec2{1080, 1920}, Vec2{1080, 2340}, Vec2{1920, 1080}}) {
        SetOutput(static_cast<int>(out.x), static_cast<int>(out.y));
        const Vec2 size = canvas->size();
        const eng::UINode& n = NodeOf(corner);
        const Vec2 topRight = n.ToCanvas(n.rectMax);
        EXPECT_NEAR(topRight.x, size.x - 20.0f, 1e-2f) << out.x << "x" << out.y;
        EXPECT_NEAR(topRight.y, size.y - 30.0f, 1e-2f);
        const eng::UINode& b = NodeOf(bar);
        const Vec2 lo = b.ToCanvas(b.rectMin), hi = b.ToCanvas(b.rectMax);
        EXPECT_NEAR(lo.x, 40.0f, 1e-2f);
        EXPECT_NEAR(hi.x, size.x - 40.0f, 1e-2f);  // ...as wide as the screen, less the margins
        EXPECT_NEAR(lo.y, 0.0f, 1e-2f);
        EXPECT_NEAR(hi.y, 120.0f, 1e-2f);
    }
}

TEST_F(LayoutTest, ChildrenFollowTheirParentsScaleAndTurn) {
    auto* panel = AddElement<eng::Image>("panel", {100.0f, 0.0f}, {400.0f, 400.0f});
    auto* child = AddElement<eng::Image>("child", {100.0f, 0.0f}, {50.0f, 50.0f}, panel->gameObject());
    panel->transform().SetLocalScale({2.0f, 2.0f});
    const eng::UINode& n = NodeOf(child);
    // The panel's pivot sits at (640, 960); the child is 100 units right of it, doubled.
    EXPECT_NEAR(n.origin.x, 840.0f, 1e-3f);
    EXPECT_NEAR(n.origin.y, 960.0f, 1e-3f);
    // The half width 25 is doubled to 50, so the edge lies between these two points.
    EXPECT_TRUE(n.Contains({840.0f + 49.0f, 960.0f}));
    EXPECT_FALSE(n.Contains({840.0f + 51.0f, 960.0f}));
    panel->transform().SetLocalRotation(90.0f);
    const eng::UINode& turned = NodeOf(child);
    // The turn swings the child's offset (200, 0) round the panel's pivot to (0, 200), hence 640
    // and 960 + 200.
    EXPECT_NEAR(turned.origin.x, 640.0f, 1e-3f);
    EXPECT_NEAR(turned.origin.y, 1160.0f, 1e-3f);
}

}  // namespace
