/*
 * Checks the render system from the outside: when it draws a frame, what reaches a PNG, how it
 * behaves once closed, and where line ends land in the world. The fixture has already opened it
 * headless at 1080x1920, so a test only reopens or closes it to leave that state.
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
    ASSERT_TRUE(render.OpenHeadless(540, 960));
    EXPECT_TRUE(render.headless());
    eng::World::Get().AddSystem(&render);
    EXPECT_EQ(eng::Camera::main().pixelWidth, 540);
    EXPECT_EQ(eng::Camera::main().pixelHeight, 960);
    Step(3);
    EXPECT_EQ(render.framesDrawn(), 0);
    // A request is used up by one frame: of the two steps after it only one draws. With
    // drawEveryFrame on, both later steps draw, so 1 + 2 gives 3.
    render.RequestFrame();
    Step(2);
    EXPECT_EQ(render.framesDrawn(), 1);
    render.drawEveryFrame = true;
    Step(2);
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
    Step(5);

    const std::string path = OutputPath("sushi_render_system_test.png");
    // Removes the picture of an earlier run, so that a file found below must come from this call.
    std::filesystem::remove(path);
    ASSERT_TRUE(render.Screenshot(path));
    SDL_Surface* png = IMG_Load(path.c_str());
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->w, 1080);
    EXPECT_EQ(png->h, 1920);
    SDL_FreeSurface(png);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(RenderSystemTest, ClosedRendererRefusesScreenshotsWithoutCrashing) {
    render.Close();
    EXPECT_FALSE(render.Screenshot(OutputPath("never.png")));
    render.DrawFrame();
    render.Render();
    // Three calls on the closed renderer leave one warning between them.
    EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(RenderSystemTest, LinePointsCanBeLocalToTheObject) {
    auto* line = Create("line")->AddComponent<eng::LineRenderer>();
    line->SetPositions({0.0f, 0.0f}, {1.0f, 0.0f});
    line->transform().SetPosition({2.0f, 1.0f});
    line->transform().SetLocalRotation(90.0f);
    EXPECT_EQ(line->worldEnd(), (eng::Vec2{1.0f, 0.0f}));
    line->useWorldSpace = false;
    // The local end (1, 0) turned by 90 degrees is (0, 1), and the position (2, 1) moves it to (2,
    // 2).
    EXPECT_NEAR(line->worldEnd().x, 2.0f, 1e-5f);
    EXPECT_NEAR(line->worldEnd().y, 2.0f, 1e-5f);
}

}  // namespace
