/*
 * Checks the mapping between world units and screen pixels for an orthographic camera. Screen y
 * grows upwards from the bottom left, and the camera's position lands at the screen's centre.
 * Conversions use the camera's fields as they are at the call, so tests set them and convert
 * straight away. The one main camera is shared, so each test hands it back reset.
 */
#include <gtest/gtest.h>

#include "engine/render/Camera.h"

namespace {

using eng::Camera;
using eng::Vec3;

class CameraTest : public ::testing::Test {
  protected:
    // Without this, the sizes set by one test would leak into the next, which expects 1080 x 1920.
    void TearDown() override { Camera::main().Reset(); }
    Camera& cam = Camera::main();
};

TEST_F(CameraTest, ScreenOriginIsBottomLeftOfTheVisibleWorld) {
    // 1080 x 1920 at half height 5: the world spans x ±2.8125 and y ±5.
    EXPECT_FLOAT_EQ(cam.halfWidth(), 2.8125f);
    // The scale is 1920 / (2 * 5) = 192 pixels per unit, so x = -2.8125 lies 540 pixels left of
    // the centre at 540, which is 0.
    const Vec3 bottomLeft = cam.WorldToScreenPoint({-2.8125f, -5.0f, 0.0f});
    EXPECT_NEAR(bottomLeft.x, 0.0f, 1e-3f);
    EXPECT_NEAR(bottomLeft.y, 0.0f, 1e-3f);
    const Vec3 topRight = cam.WorldToScreenPoint({2.8125f, 5.0f, 0.0f});
    EXPECT_NEAR(topRight.x, 1080.0f, 1e-3f);
    EXPECT_NEAR(topRight.y, 1920.0f, 1e-3f);
    const Vec3 centre = cam.ScreenToWorldPoint({540.0f, 960.0f, 0.0f});
    EXPECT_NEAR(centre.x, 0.0f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-5f);
}

TEST_F(CameraTest, RoundTripsOnAnyOutputSizeAndPosition) {
    struct Case {
        int w, h;
        float size;
        eng::Vec2 pos;
    };
    // The third case widens the half height for a taller screen: 6.09375 * 1080 / 2340 = 2.8125,
    // the same half width as at 1080 x 1920.
    const Case cases[] = {{1080, 1920, 5.0f, {0, 0}},
                          {540, 960, 5.0f, {0.3f, -0.2f}},
                          {1080, 2340, 6.09375f, {0, 0}},
                          {1920, 1080, 5.0f, {-1.0f, 2.0f}}};
    for (const Case& c : cases) {
        cam.pixelWidth = c.w;
        cam.pixelHeight = c.h;
        cam.orthographicSize = c.size;
        cam.position = c.pos;
        // Some points lie outside the view, such as y = 9.63 at half height 5, so the conversions
        // must not clamp.
        for (const Vec3 w : {Vec3{0.0f, 0.0f, 0.0f}, Vec3{2.8f, -2.75f, 0.0f}, Vec3{5.0f, -0.9f, 0.0f},
                             Vec3{0.4f, 9.63f, 0.0f}}) {
            const Vec3 back = cam.ScreenToWorldPoint(cam.WorldToScreenPoint(w));
            EXPECT_NEAR(back.x, w.x, 1e-4f) << c.w << "x" << c.h;
            EXPECT_NEAR(back.y, w.y, 1e-4f) << c.w << "x" << c.h;
        }
        // The camera position is what sits at the screen's centre.
        const Vec3 mid = cam.WorldToScreenPoint({c.pos.x, c.pos.y, 0.0f});
        EXPECT_NEAR(mid.x, c.w * 0.5f, 1e-3f);
        EXPECT_NEAR(mid.y, c.h * 0.5f, 1e-3f);
    }
}

TEST_F(CameraTest, ZPassesThrough) {
    EXPECT_FLOAT_EQ(cam.ScreenToWorldPoint({10.0f, 20.0f, 3.0f}).z, 3.0f);
    EXPECT_FLOAT_EQ(cam.WorldToScreenPoint({1.0f, 2.0f, -4.0f}).z, -4.0f);
}

}  // namespace
