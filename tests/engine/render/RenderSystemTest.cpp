/*
 * Checks the render system end to end on a headless renderer: when frames are drawn, what a
 * screenshot holds, and how a scene load holds back its first picture until the rasters are ready.
 * The world drives drawing only once the render system has been added to it, after which Step runs
 * it. The later tests compare a picture built from rasters made by helpers with one drawn on the
 * main thread alone. Raster and pending counts come from the static RenderDevice, so tests compare
 * rasterCount with a value read beforehand.
 */
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/core/GameObject.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "tests/engine/render/RenderFixture.h"

namespace {

class RenderSystemTest : public test::RenderFixture {};

TEST_F(RenderSystemTest, HeadlessDrawsOnlyWhenAskedAndKeepsTheCameraOnItsSize) {
    // Opens again at another size than the fixture's 1080 x 1920, so the camera sizes below can
    // only come from this call.
    ASSERT_TRUE(render.OpenHeadless(540, 960));
    EXPECT_TRUE(render.headless());
    eng::World::Get().AddSystem(&render);
    EXPECT_EQ(eng::Camera::main().pixelWidth, 540);
    EXPECT_EQ(eng::Camera::main().pixelHeight, 960);
    Step(3);
    EXPECT_EQ(render.framesDrawn(), 0);
    // One request is good for one frame: two steps follow and the count goes from 0 to 1.
    render.RequestFrame();
    Step(2);
    EXPECT_EQ(render.framesDrawn(), 1);
    render.drawEveryFrame = true;
    Step(2);
    // The one requested frame plus one for each of the two steps.
    EXPECT_EQ(render.framesDrawn(), 3);
}

TEST_F(RenderSystemTest, ScreenshotWritesThePngOfTheFrame) {
    auto* r = Create("box")->AddComponent<eng::SpriteRenderer>();
    r->sprite = eng::Sprites::Load("Sprites/Test/Box71x62");
    r->transform().SetLocalRotation(30.0f);
    auto* line = Create("line")->AddComponent<eng::LineRenderer>();
    line->SetPositions({-2.0f, -4.0f}, {2.0f, -4.0f});
    line->startWidth = 0.1f;
    line->endWidth = 0.3f;
    auto* fx = Create("fx")->AddComponent<eng::ParticleSystem>(16);
    fx->AddBurst(0.0f, 16);
    // Gives the burst at time 0 steps to emit in, so there are particles to draw.
    Step(5);

    const std::string path = OutputPath("sushi_render_system_test.png");
    // A picture left by an earlier run would otherwise let the checks below pass without anything
    // being written.
    std::filesystem::remove(path);
    ASSERT_TRUE(render.Screenshot(path));
    SDL_Surface* png = IMG_Load(path.c_str());
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->w, 1080);
    EXPECT_EQ(png->h, 1920);
    SDL_FreeSurface(png);
    EXPECT_TRUE(warnings.empty());
}

// Calls after Close must return quietly, with one warning for all three together. The fixture's
// TearDown closes again, so a second Close has to be harmless too.
TEST_F(RenderSystemTest, ClosedRendererRefusesScreenshotsWithoutCrashing) {
    render.Close();
    EXPECT_FALSE(render.Screenshot(OutputPath("never.png")));
    render.DrawFrame();
    render.Render();
    EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(RenderSystemTest, LinePointsCanBeLocalToTheObject) {
    auto* line = Create("line")->AddComponent<eng::LineRenderer>();
    line->SetPositions({0.0f, 0.0f}, {1.0f, 0.0f});
    line->transform().SetPosition({2.0f, 1.0f});
    line->transform().SetLocalRotation(90.0f);
    // Points are in world space by default, so moving and turning the object leaves them alone.
    EXPECT_EQ(line->worldEnd(), (eng::Vec2{1.0f, 0.0f}));
    line->useWorldSpace = false;
    // As a local point, (1, 0) turned by 90 degrees is (0, 1), and adding the position (2, 1)
    // gives (2, 2). The tolerance covers rounding in the rotation.
    EXPECT_NEAR(line->worldEnd().x, 2.0f, 1e-5f);
    EXPECT_NEAR(line->worldEnd().y, 2.0f, 1e-5f);
}

}  // namespace

namespace {

// The pixels of the frame drawn last.
std::vector<uint32_t> Pixels(SDL_Surface* s) {
    // Goes row by row because the pitch may be wider than the visible pixels, and padding must not
    // enter the comparison. Reads four bytes a pixel, so the surface must have a 32-bit format.
    std::vector<uint32_t> out;
    for (int y = 0; y < s->h; ++y) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        out.insert(out.end(), row, row + s->w);
    }
    return out;
}

// A scene as a window shows it: one sprite in view, one turned and mirrored, one parked hidden.
class HeldLoadTest : public test::RenderFixture {
  protected:
    void SetUp() override {
        RenderFixture::SetUp();
        auto* shown = Create("shown")->AddComponent<eng::SpriteRenderer>();
        shown->sprite = eng::Sprites::Load("Sprites/Test/Box71x62");
        shown->transform().SetLocalScale({3.0f, 3.0f});
        auto* turned = Create("turned")->AddComponent<eng::SpriteRenderer>();
        turned->sprite = eng::Sprites::Load("Sprites/Test/Pennant");
        turned->flipX = true;
        turned->transform().SetLocalPosition({1.5f, -2.0f});
        hidden = Create("hidden");
        auto* parked = hidden->AddComponent<eng::SpriteRenderer>();
        parked->sprite = eng::Sprites::Load("Sprites/Test/Pennant");
        // Uses the same sprite as "turned" at five times the scale, so it asks for a larger
        // picture than the one already in view.
        hidden->transform().SetLocalScale({5.0f, 5.0f});
        hidden->SetActive(false);
        render.drawEveryFrame = true;
        render.holdLoads = true;
        eng::World::Get().AddSystem(&render);
    }
    // The picture drawn on the main thread alone, every raster made anew.
    std::vector<uint32_t> DrawnAlone() {
        // Order matters: flushing first forces new rasters, and holdLoads must be off while
        // drawing so that nothing is left to the helpers. The old setting is put back before the
        // picture is read.
        eng::RenderDevice::FlushSpriteTextures();
        const bool holds = render.holdLoads;
        render.holdLoads = false;
        render.DrawFrame();
        render.holdLoads = holds;
        return Frame();
    }
    std::vector<uint32_t> Frame() {
        // One file per test: tests run side by side may share a screenshot folder.
        const std::string path =
            OutputPath(std::string("sushi_held_load_") +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png");
        render.Screenshot(path);
        SDL_Surface* png = IMG_Load(path.c_str());
        std::vector<uint32_t> px = png ? Pixels(png) : std::vector<uint32_t>{};
        if (png) SDL_FreeSurface(png);
        return px;
    }
    eng::GameObject* hidden = nullptr;
};

TEST_F(HeldLoadTest, TheFirstPictureWaitsForEveryRasterOfTheSceneThenShowsWhatDrawingAloneShows) {
    // The objects from SetUp get a step of their own before the load is announced, so the hold
    // begins in a world that is already running.
    Step(1);
    render.AfterSceneLoad();
    Step(1);  // the scene's objects start: the picture is held
    EXPECT_TRUE(render.holding());
    const int drawn = render.framesDrawn();
    // HoldFrame answers true while the picture is still waiting. The limit of 2000 turns a hold
    // that never ends into a failure instead of a hang.
    int held = 0;
    while (render.HoldFrame()) ASSERT_LT(++held, 2000);
    EXPECT_GT(held, 0);
    EXPECT_FALSE(render.holding());
    EXPECT_EQ(render.framesDrawn(), drawn + 1);  // the hold's last frame draws the scene
    EXPECT_EQ(eng::RenderDevice::pendingRasters(), 0u);

    // The parked sprite was made with the rest: showing it rasterises nothing.
    const uint64_t rasters = eng::RenderDevice::rasterCount();
    // This step draws the parked sprite for the first time, so an unchanged raster count shows
    // that the hold prepared inactive objects as well.
    hidden->SetActive(true);
    Step(1);
    EXPECT_EQ(eng::RenderDevice::rasterCount(), rasters);
    // Taken before DrawnAlone, which throws the helpers' textures away.
    const std::vector<uint32_t> helped = Frame();
    EXPECT_EQ(helped, DrawnAlone());  // the helpers' rasters are the main thread's, pixel for pixel
    EXPECT_TRUE(warnings.empty());
}

// HoldFrame is not called here, so Step alone has to end the hold: it completes the pending
// rasters and draws, with nothing missing from the frame.
TEST_F(HeldLoadTest, ALoopThatStepsThroughAHoldGetsItsFrameDrawnInFull) {
    render.AfterSceneLoad();
    Step(1);
    ASSERT_TRUE(render.holding());
    // Shown in the middle of the hold, so the frame that ends it has to include this sprite too.
    hidden->SetActive(true);
    Step(1);  // not held by the loop: what is left is done, then drawn
    EXPECT_FALSE(render.holding());
    EXPECT_EQ(eng::RenderDevice::pendingRasters(), 0u);
    EXPECT_EQ(Frame(), DrawnAlone());
}

TEST_F(HeldLoadTest, ADrawNeverLeavesOutARasterStillBeingMade) {
    const eng::Sprite* s = eng::Sprites::Load("Sprites/Test/Box71x62");
    const uint64_t rasters = eng::RenderDevice::rasterCount();
    // While deferring, Get returns a null texture and queues the raster. Asking again for the same
    // sprite and scale adds no second job, hence one pending and not two.
    eng::RenderDevice::SetDeferRasters(true);
    EXPECT_EQ(eng::RenderDevice::Get(*s, 7.0f).texture, nullptr);  // asked of the helpers
    EXPECT_EQ(eng::RenderDevice::Get(*s, 7.0f).texture, nullptr);  // and only once
    EXPECT_EQ(eng::RenderDevice::pendingRasters(), 1u);
    eng::RenderDevice::SetDeferRasters(false);
    const eng::SpriteTexture t = eng::RenderDevice::Get(*s, 7.0f);  // a draw waits for it
    ASSERT_NE(t.texture, nullptr);
    EXPECT_EQ(eng::RenderDevice::pendingRasters(), 0u);
    // One raster in all: the waiting draw took over the helpers' result and did not make its own.
    EXPECT_EQ(eng::RenderDevice::rasterCount(), rasters + 1);
    // A further request for the same sprite and scale returns the same texture.
    EXPECT_EQ(eng::RenderDevice::Get(*s, 7.0f).texture, t.texture);
}

}  // namespace
