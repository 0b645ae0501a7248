/*
 * Draws the game scene without a window and saves pictures of it in several states: bar full and
 * low, paused, offer and advert. The renderer belongs to the fixture and joins the world's systems
 * after the scene is loaded; TearDown takes it out again before closing it. One test compares two
 * pictures to find where a plate is drawn and sends a scripted touch to that pixel, which ties
 * picture and input coordinates together.
 */
#include <SDL_image.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Button.h"
#include "game/modes/ContinueView.h"
#include "tests/scenarios/GameScene.h"
#include "tests/support/Screenshots.h"

namespace {

std::string Shot(const std::string& name) {
    return test::ScreenshotPath(name);
}

// What a player sees in the game scene, as pictures: each is also a check that the scene can be
// drawn in that state.
class GameScreens : public test::GameScene {
  protected:
    void SetUp() override {
        // The pixel test counts on this height of 960 when it compares with the middle row.
        render.OpenHeadless(540, 960);
        test::GameScene::SetUp();
        eng::World::Get().AddSystem(&render);
    }
    void TearDown() override {
        // The world was given a pointer to a member of this fixture, so it has to let go of it
        // before the renderer closes and the fixture ends.
        eng::World::Get().RemoveSystem(&render);
        render.Close();
        test::GameScene::TearDown();
    }
    void Save(const std::string& name) {
        // Draws first, so the picture shows the state as it is now.
        render.DrawFrame();
        EXPECT_TRUE(render.Screenshot(Shot(name)));
    }
    eng::RenderSystem render;
};

TEST_F(GameScreens, BarFullAndLow) {
    Tap(At(gm->centerDish()));
    Bar()->SetValue(Bar()->maxValue());
    // The warning follows the bar only as frames pass, so the picture is taken 20 frames after the
    // value changes.
    Step(20);
    EXPECT_FALSE(Bar()->timeRunningOut->activeSelf());
    Save("game_bar_full.png");
    Bar()->SetValue(Bar()->maxValue() * 0.15f);
    Step(20);
    EXPECT_TRUE(Bar()->timeRunningOut->activeSelf());
    Save("game_bar_low.png");
}

// A script's pixel is the saved picture's pixel, counted from its top left: a tap where the
// picture shows the centre plate eats that plate.
TEST_F(GameScreens, AScriptedPixelIsThePixelOfTheSavedPicture) {
    game::Sushi* plate = gm->centerDish().Get();
    ASSERT_NE(plate, nullptr);
    // Returns a surface the caller has to free, or null if the picture can't be read.
    auto load = [&](const std::string& name) {
        render.DrawFrame();
        EXPECT_TRUE(render.Screenshot(Shot(name)));
        return IMG_Load(Shot(name).c_str());
    };
    SDL_Surface* with = load("pixel_with_plate.png");
    // No frame is stepped between the two pictures, so hiding the plate is the only change made to
    // the scene.
    plate->gameObject()->SetActive(false);
    SDL_Surface* without = load("pixel_without_plate.png");
    plate->gameObject()->SetActive(true);
    ASSERT_TRUE(with && without);
    // The loop below uses one pixel size for both pictures.
    ASSERT_EQ(with->format->BytesPerPixel, without->format->BytesPerPixel);
    // Where the two pictures differ is where the plate is drawn.
    double sx = 0, sy = 0, n = 0;
    for (int y = 0; y < with->h; ++y)
        for (int x = 0; x < with->w; ++x) {
            const int bpp = with->format->BytesPerPixel;
            // Rows are found by pitch, not by width times bpp, because SDL may pad them.
            const auto* a = static_cast<const Uint8*>(with->pixels) + y * with->pitch + x * bpp;
            const auto* b = static_cast<const Uint8*>(without->pixels) + y * without->pitch + x * bpp;
            if (std::memcmp(a, b, static_cast<size_t>(bpp)) != 0) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    SDL_FreeSurface(with);
    SDL_FreeSurface(without);
    // Rules out a division by zero below and a centre worked out from a few stray pixels.
    ASSERT_GT(n, 100.0);
    // The mean of the differing pixels: columns 10 and 14 alone would give 24 / 2 = 12.
    const int px = static_cast<int>(sx / n), py = static_cast<int>(sy / n);
    // The counter stands a little above the middle: fewer rows from the top than half.
    EXPECT_LT(py, 960 / 2);
    Listen({"SushiTapped"});
    const int64_t f = eng::ScriptedInputBackend::CurrentFrame();
    // Two lines of JSON, one per event: touch 0 begins in the current frame and ends in the next
    // at the same pixel, which makes a tap.
    input.LoadText("{\"frame\": " + std::to_string(f) + R"(, "touch": 0, "phase": "began", "x": )" +
                   std::to_string(px) + R"(, "y": )" + std::to_string(py) +
                   "}\n{\"frame\": " + std::to_string(f + 1) + R"(, "touch": 0, "phase": "ended", "x": )" +
                   std::to_string(px) + R"(, "y": )" + std::to_string(py) + "}");
    Step(3);
    ASSERT_EQ(Count("SushiTapped"), 1) << "tap at " << px << "," << py;
    // The event must carry this very plate, so a tap that lands on a neighbour fails.
    EXPECT_EQ(heard.back().object, static_cast<const void*>(plate));
}

TEST_F(GameScreens, PausedWithTheTileDown) {
    gm->TogglePauseMenu();
    StepSeconds(1.0f);
    EXPECT_TRUE(gm->paused());
    EXPECT_FLOAT_EQ(eng::Time::timeScale(), 0.0f);
    Save("game_paused.png");
}

TEST_F(GameScreens, TheContinueOfferAndTheAdvert) {
    WaitForVideo();
    gm->TakeFirstAction();
    game::EventManager::TriggerEvent(game::events::NormalMode);
    Bar()->SetValue(0.0f);
    StepSeconds(1.2f);
    ASSERT_TRUE(Normal()->decrement);
    Save("game_continue.png");
    Normal()->continueView()->watch->Click();
    StepSeconds(2.0f);
    Save("game_advert.png");
    // Sees the advert through to its reward, so the test also proves that play resumes.
    for (int i = 0; i < 900 && Count("Resume") == 0; ++i) Step();
    EXPECT_EQ(Count("Resume"), 1);
}

}  // namespace
