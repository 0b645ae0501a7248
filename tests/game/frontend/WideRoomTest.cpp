#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/CounterContent.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderSystem.h"
#include "game/frontend/ScalableCamera.h"
#include "tests/support/GameWorld.h"
#include "tests/support/Screenshots.h"

namespace {

struct Shape {
    int width, height;
};

// Wider windows see the room and the belt go on in copies; no pixel between them may show
// what lies behind the room.
class WideRoom : public test::GameWorld, public ::testing::WithParamInterface<Shape> {
  protected:
    void TearDown() override {
        GameWorld::TearDown();  // textures go before the renderer
        render.Close();
    }
    eng::RenderSystem render;
};

TEST_P(WideRoom, TheRoomAndTheBeltCoverEveryPixelWithoutSeams) {
    const Shape s = GetParam();
    ASSERT_TRUE(render.OpenHeadless(s.width, s.height));
    render.clearColor = eng::Color::Hex("#ff00ff");  // loud where nothing is drawn
    eng::Camera::main().orthographicSize =
        game::ScalableCamera::SizeFor(static_cast<float>(s.width) / static_cast<float>(s.height));
    content::BuildBackdrop();
    content::BuildBelt();
    for (int i = 0; i < 20; ++i) Step();  // the slats move on sub-pixel steps
    render.DrawFrame();
    EXPECT_TRUE(render.Screenshot(test::ScreenshotPath("wide_room_" + std::to_string(s.width) + "x" +
                                                       std::to_string(s.height) + ".png")));

    std::vector<Uint32> pixels(static_cast<size_t>(s.width) * s.height);
    ASSERT_EQ(SDL_RenderReadPixels(eng::RenderDevice::renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888,
                                   pixels.data(), s.width * 4),
              0);
    // The room has no purple: any shows the clear colour through, wholly or blended at an edge.
    int seams = 0, firstX = -1;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const int r = (pixels[i] >> 16) & 0xff, g = (pixels[i] >> 8) & 0xff, b = pixels[i] & 0xff;
        if (r > g + 60 && b > g + 60) {
            if (firstX < 0) firstX = static_cast<int>(i % static_cast<size_t>(s.width));
            ++seams;
        }
    }
    EXPECT_EQ(seams, 0) << "first at column " << firstX;
}

INSTANTIATE_TEST_SUITE_P(Shapes, WideRoom,
                         ::testing::Values(Shape{540, 960}, Shape{960, 540}, Shape{1920, 1080},
                                           Shape{2400, 300}));

}  // namespace
