#include <CLI/CLI.hpp>
#include <cstdio>

#include "content/Content.h"
#include "engine/app/AppRunner.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/Application.h"
#include "game/bot/AutoPlayer.h"
#include "platform/LocalRewardedVideo.h"
#include "game/core/EventManager.h"
#include "game/core/Tracer.h"
#include "game/dishes/DishTrace.h"
#include "game/modes/GameTrace.h"

int main(int argc, char** argv) {
    eng::AppConfig config;
    std::string scene;
    std::string tracePath;
    CLI::App cli{"Sushi Counter: tap to eat, swipe away the wasabi and the fugu."};
    cli.add_flag("--headless", config.headless, "Run without a window or sound device, at a fixed step");
    cli.add_option("--frames", config.frames, "Stop after N frames")->check(CLI::NonNegativeNumber);
    auto* seed = cli.add_option("--seed", config.seed, "Seed of the random numbers (same seed, same game)");
    cli.add_option("--data-dir", config.dataDir, "Folder for settings and saved games");
    cli.add_option("--step", config.step, "Fixed real step of a headless frame in seconds")
        ->check(CLI::Range(0.001f, 0.5f));
    cli.add_option("--scene", scene, "Scene to open at start");
    cli.add_option("--screenshot", config.screenshot, "Write the last frame as a PNG (works headless)");
    cli.add_option("--input", config.inputScript, "Touch script: one JSON object a line")->check(CLI::ExistingFile);
    cli.add_option("--width", config.width, "Window or headless picture width in pixels")->check(CLI::Range(90, 4096));
    cli.add_option("--height", config.height, "Window or headless picture height in pixels")
        ->check(CLI::Range(160, 4096));
    std::vector<std::string> prefs;
    cli.add_option("--pref", prefs, "Store a setting before the run starts: KEY=VALUE (repeatable)")
        ->each([](const std::string& kv) {
            if (kv.find('=') == std::string::npos || kv.front() == '=')
                throw CLI::ValidationError("--pref", "expected KEY=VALUE, got '" + kv + "'");
        });
    std::string ads = "reward";
    cli.add_option("--ads", ads, "How the stand-in rewarded video behaves: reward, close or fail")
        ->check(CLI::IsMember({"reward", "close", "fail"}));
    std::string autoplay;
    cli.add_option("--autoplay", autoplay, "Let a bot play through the touch input: good, greedy, idle or monkey")
        ->check(CLI::IsMember({"good", "greedy", "idle", "monkey"}));
    bool offline = false;
    cli.add_flag("--offline", offline, "Behave as if the network cannot be reached");
    bool verbose = false;
    cli.add_flag("--verbose", verbose, "Log more: every vibration, every scene step worth a line");
    cli.add_option("--trace", tracePath, "Write every raised event as a JSON line to FILE ('-' for standard output)");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e);
    }
    config.seedGiven = seed->count() > 0;
    if (verbose) eng::Log::SetMinLevel(eng::LogLevel::Debug);
    for (const std::string& kv : prefs) {
        const size_t eq = kv.find('=');
        config.prefs.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
    }
    platform::LocalRewardedVideo::Mode mode{};
    platform::LocalRewardedVideo::ParseMode(ads, mode);
    platform::LocalRewardedVideo::SetMode(mode);
    eng::Application::SetOffline(offline);
    config.assetRoots = {SUSHI_ASSET_DIR, SUSHI_GENERATED_ASSET_DIR};

    game::Tracer tracer;
    if (!tracePath.empty()) {
        if (!tracer.Open(tracePath)) return 2;
        game::RegisterDishTraceSummaries();
        game::RegisterGameStateTrace();
        game::EventManager::SetObserver(&tracer);
    }

    eng::AppRunner runner;
    return runner.Run(config, [&] {
        content::RegisterAll();
        const std::string& first = scene.empty() ? content::FirstScene() : scene;
        if (!eng::SceneManager::HasScene(first)) {
            std::fprintf(stderr, "no scene named '%s'\n", first.c_str());
            eng::AppRunner::RequestQuit();
            return;
        }
        if (!autoplay.empty()) {
            game::AutoPlayer::Policy policy{};
            game::AutoPlayer::ParsePolicy(autoplay, policy);
            game::AutoPlayer::Create(policy, eng::AppRunner::scriptedInput(), config.seed);
        }
        // Entered as the title would enter it, so the game starts when the scene is uncovered.
        content::SetBootTarget(first);
        eng::SceneManager::LoadScene("Boot");
    });
}
