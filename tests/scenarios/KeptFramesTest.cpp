// A real game drawn headless at the phone's two common sizes: every frame redrawn only where it
// changed, and beside it the same frame drawn whole, compared pixel for pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "content/Content.h"
#include "engine/app/AppConfig.h"
#include "engine/app/AppRunner.h"
#include "engine/core/SceneManager.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/SoftFrame.h"
#include "game/bot/AutoPlayer.h"
#include "game/replay/GameReplay.h"
#include "platform/CloudGames.h"
#include "platform/LocalCloudGames.h"
#include "tests/support/TempDir.h"

namespace {

struct Size {
    int width, height;
    int64_t frames;
    bool toTheBill;  // long enough for the bot to lose its game
};

class KeptFrames : public ::testing::TestWithParam<Size> {};

// The greedy bot loses its first game within 3000 frames: play, the continue offer and the bill.
TEST_P(KeptFrames, AWholeGameDrawsThePixelsOfWholeRedraws) {
    const Size size = GetParam();
    test::TempDir dir("sushi-kept-frames");
    std::vector<uint32_t> check(static_cast<size_t>(size.width) * static_cast<size_t>(size.height));
    const eng::soft::Canvas checkCanvas{check.data(), size.width, size.width, size.height};
    eng::soft::Frame& frame = eng::RenderDevice::softFrame();
    const eng::soft::Frame::Stats before = frame.stats();
    frame.SetCheck(&checkCanvas);
    int compared = 0, differing = 0, firstDiffering = -1, games = 0;
    game::SetFinishedGameSink([&](const std::string&, const game::GameResult&) { ++games; });
    eng::AppConfig config;
    config.headless = true;
    config.drawAll = true;
    config.width = size.width;
    config.height = size.height;
    config.frames = size.frames;
    config.seed = 3;
    config.seedGiven = true;
    config.dataDir = dir.path().string();
    config.prefs = {{"tutorialDone", "1"}};
    config.assetRoots = {SUSHI_SOURCE_DIR "/assets"};
    eng::AppRunner runner;
    runner.Run(
        config,
        [&] {
            platform::LocalCloudGames::options = {};
            platform::CloudGames::Reset();
            content::RegisterAll();
            game::AutoPlayer::Create(game::AutoPlayer::Policy::Greedy, eng::AppRunner::scriptedInput(), 3);
            content::SetBootTarget("SampleScene");
            content::SetQuickBoot(false);
            eng::SceneManager::LoadScene("Boot");
        },
        [&] {
            const eng::soft::Canvas& c = frame.lastCanvas();
            if (!c.pixels || c.width != size.width || c.height != size.height) return;
            bool same = true;
            for (int y = 0; y < c.height && same; ++y)
                same = std::memcmp(c.pixels + static_cast<ptrdiff_t>(y) * c.pitch,
                                   check.data() + static_cast<size_t>(y) * static_cast<size_t>(size.width),
                                   static_cast<size_t>(c.width) * sizeof(uint32_t)) == 0;
            if (!same && firstDiffering < 0) firstDiffering = compared;
            differing += !same;
            ++compared;
        });
    frame.SetCheck(nullptr);
    game::SetFinishedGameSink({});
    EXPECT_EQ(differing, 0) << "first at frame " << firstDiffering;
    EXPECT_GE(compared, size.frames - 10);
    if (size.toTheBill) {
        EXPECT_GE(games, 1);
    }
    // Redrawn whole only now and then (a new scene's first frame, say); most frames redraw a part.
    const eng::soft::Frame::Stats& after = frame.stats();
    EXPECT_LT(after.whole - before.whole, 10u);
    EXPECT_LT(after.pixels - before.pixels,
              static_cast<uint64_t>(compared) * static_cast<uint64_t>(size.width * size.height) * 9 / 10);
}

INSTANTIATE_TEST_SUITE_P(Sizes, KeptFrames,
                         ::testing::Values(Size{540, 960, 3000, true}, Size{1080, 1920, 1000, false}),
                         [](const auto& info) { return std::to_string(info.param.width); });

}  // namespace
