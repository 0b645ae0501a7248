// How fast a game's replay is proved: the good bot plays whole games headless (one a seed), and
// each game's replay is verified as the server verifies it, on this one thread. Prints each
// game's length, its replay's size and the time to verify it (best and median of the repeats),
// then the games verified per second over all of them.
//   bench_verify [SEEDS [REPEATS]]   (default 5 seeds, 5 repeats)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "content/Content.h"
#include "engine/app/AppConfig.h"
#include "engine/app/AppRunner.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "game/bot/AutoPlayer.h"
#include "game/replay/GameReplay.h"
#include "game/replay/GameReplayText.h"
#include "platform/CloudGames.h"
#include "platform/LocalCloudGames.h"
#include "verify/VerifyGameReplay.h"

namespace {

// The first game the good bot finishes on this seed, straight into the game scene.
std::string BotGame(uint64_t seed, const std::string& dataDir) {
    std::string replay;
    game::SetFinishedGameSink([&](const std::string& text, const game::GameResult&) {
        if (replay.empty()) replay = text;
        eng::AppRunner::RequestQuit();
    });
    eng::AppConfig config;
    config.headless = true;
    config.frames = 200000;
    config.seed = seed;
    config.seedGiven = true;
    config.dataDir = dataDir;
    config.prefs = {{"tutorialDone", "1"}};
    config.assetRoots = {SUSHI_SOURCE_DIR "/assets", SUSHI_GENERATED_DIR};
    eng::AppRunner runner;
    runner.Run(config, [&] {
        platform::LocalCloudGames::options = {};
        platform::CloudGames::Reset();
        content::RegisterAll();
        game::AutoPlayer::Create(game::AutoPlayer::Policy::Good, eng::AppRunner::scriptedInput(), seed);
        content::SetBootTarget("SampleScene");
        eng::SceneManager::LoadScene("Boot");
    });
    game::SetFinishedGameSink({});
    return replay;
}

}  // namespace

int main(int argc, char** argv) {
    const int seeds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    eng::Log::SetMinLevel(eng::LogLevel::Warning);
    const auto dir =
        std::filesystem::temp_directory_path() / ("sushi-bench-verify-" + std::to_string(::getpid()));
    using Clock = std::chrono::steady_clock;
    double totalSeconds = 0.0;
    int verified = 0;
    for (int s = 1; s <= seeds; ++s) {
        const std::string replay = BotGame(static_cast<uint64_t>(s), (dir / std::to_string(s)).string());
        game::GameReplayData d;
        std::string why;
        if (replay.empty() || !game::ReadGameReplay(replay, d, why)) {
            std::printf("seed %d: no game recorded %s\n", s, why.c_str());
            continue;
        }
        double real = 0.0;
        for (float step : d.real) real += step;
        std::vector<double> times;
        verify::Outcome o;
        for (int r = 0; r < repeats; ++r) {
            const auto t0 = Clock::now();
            o = verify::VerifyGameReplay(replay);
            times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        }
        std::sort(times.begin(), times.end());
        for (double t : times) totalSeconds += t;
        verified += repeats;
        std::printf(
            "seed %d: game %.1f s (%zu frames), score %lld, plates %lld, replay %zu bytes: %s; verify best "
            "%.4f s, "
            "median %.4f s\n",
            s, real, d.real.size(), static_cast<long long>(o.result.score),
            static_cast<long long>(o.result.plates), replay.size(), o.ok ? "proved" : o.reason.c_str(),
            times.front(), times[times.size() / 2]);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    if (verified > 0)
        std::printf(
            "games verified per second on one thread: %.1f (%d verifications, %.3f s each on average)\n",
            verified / totalSeconds, verified, totalSeconds / verified);
    return verified > 0 ? 0 : 1;
}
