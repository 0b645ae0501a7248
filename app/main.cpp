#include <CLI/CLI.hpp>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "content/Content.h"
#include "engine/app/AppRunner.h"
#include "engine/app/Replay.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/Application.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/bot/AutoPlayer.h"
#include "game/core/EventManager.h"
#include "game/core/Tracer.h"
#include "game/dishes/DishTrace.h"
#include "game/modes/GameTrace.h"
#include "game/persistence/PrefsManager.h"
#include "game/replay/GameReplay.h"
#include "game/replay/GameReplayText.h"
#include "platform/LocalCloudGames.h"
#include "platform/LocalRewardedVideo.h"
#include "verify/VerifyGameReplay.h"
#ifndef __EMSCRIPTEN__
#include "platform/http/HttpCloudGames.h"
#endif

namespace {

// A whole number from 0 to 2^64 - 1, written in decimal (seeds, frame counts).
bool ParseWhole(const std::string& text, uint64_t& out) {
    if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    uint64_t v = 0;
    for (char c : text) {
        const uint64_t d = static_cast<uint64_t>(c - '0');
        if (v > (UINT64_MAX - d) / 10) return false;
        v = v * 10 + d;
    }
    out = v;
    return true;
}

// A whole file of at most `limit` bytes (a regular file: no device, FIFO or folder).
bool ReadBounded(const std::string& path, size_t limit, std::string& out, std::string& why) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        why = "not a file";
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        why = std::strerror(errno);
        return false;
    }
    out.clear();
    char buf[1 << 16];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        out.append(buf, n);
        if (out.size() > limit) break;
    }
    const bool bad = std::ferror(f) != 0;
    std::fclose(f);
    if (bad) why = "read error";
    if (out.size() > limit) why = "larger than any game's replay";
    return why.empty();
}

// --verify FILE: plays a game's replay as the server does and prints what it proves.
int VerifyFile(const std::string& path) {
    std::string text, why;
    verify::Outcome o;
    if (!ReadBounded(path, game::kMaxGameReplayBytes, text, why))
        o.reason = "cannot read '" + path + "': " + why;
    else
        o = verify::VerifyGameReplay(text);
    nlohmann::json j = {{"ok", o.ok},
                        {"reason", o.reason},
                        {"score", o.result.score},
                        {"plates", o.result.plates},
                        {"died", o.result.died}};
    std::printf("%s\n", j.dump().c_str());
    return o.ok ? 0 : 1;
}

// --record-game FILE: each finished game's replay replaces the last one's, whole or not at all.
game::FinishedGameSink GameRecorder(const std::string& path) {
    return [path](const std::string& replay, const game::GameResult&) {
        const std::string part = path + ".part";
        FILE* f = std::fopen(part.c_str(), "wb");
        bool ok = f && std::fwrite(replay.data(), 1, replay.size(), f) == replay.size();
        if (f) ok = std::fclose(f) == 0 && ok;
        std::error_code ec;
        if (ok) std::filesystem::rename(part, path, ec);
        if (!ok || ec) {
            eng::Log::Error("could not write the game's replay to '%s'", path.c_str());
            std::filesystem::remove(part, ec);
        }
    };
}

}  // namespace

int main(int argc, char** argv) {
    eng::AppConfig config;
    std::string scene;
    std::string tracePath;
    CLI::App cli{"Sushi Counter: tap to eat, swipe away the wasabi and the fugu."};
    cli.add_flag("--headless", config.headless, "Run without a window or sound device, at a fixed step");
    std::string framesText;
    auto* frames =
        cli.add_option("--frames", framesText, "Stop after N frames")->check([](const std::string& t) {
            uint64_t v = 0;
            return ParseWhole(t, v) && v <= static_cast<uint64_t>(INT64_MAX)
                       ? std::string()
                       : "a number of frames is a whole number from 0 to 2^63-1, not '" + t + "'";
        });
    std::string seedText;
    auto* seed = cli.add_option("--seed", seedText, "Seed of the random numbers (same seed, same game)")
                     ->check([](const std::string& t) {
                         uint64_t v = 0;
                         return ParseWhole(t, v)
                                    ? std::string()
                                    : "a seed is a whole number from 0 to 2^64-1, not '" + t + "'";
                     });
    cli.add_option("--data-dir", config.dataDir, "Folder for settings and saved games")
        ->check([](const std::string& t) {
            return t.empty() ? std::string("the data folder must not be empty") : std::string();
        });
    cli.add_option("--step", config.step, "Fixed real step of a headless frame in seconds")
        ->check([](const std::string& t) {
            char* end = nullptr;
            const double v = std::strtod(t.c_str(), &end);
            if (t.empty() || *end != '\0' || !std::isfinite(v) || v < 0.001 || v > 0.5)
                return "the step is a number of seconds from 0.001 to 0.5, not '" + t + "'";
            return std::string();
        });
    cli.add_option("--scene", scene, "Scene to open at start");
    cli.add_option("--screenshot", config.screenshot, "Write the last frame as a PNG (works headless)");
    cli.add_flag("--draw-all", config.drawAll,
                 "Headless: draw every frame with the software renderer (to time drawing)");
    cli.add_flag("--verbose", config.verbose,
                 "Log more: the time to the first picture with content, every vibration, every scene step "
                 "worth a line");
    auto* audioOut =
        cli.add_option("--audio-out", config.audioOut,
                       "With --headless: write everything the mixer played, as a sound device would "
                       "have, to FILE (WAV, 16-bit stereo, 44100 Hz)");
    cli.add_option("--audio-stems", config.audioStems,
                   "With --audio-out: also write the music and the effects before the limiter to "
                   "PREFIX.music.wav and PREFIX.effects.wav")
        ->needs(audioOut);
    cli.add_option("--input", config.inputScript, "Touch script: one JSON object a line")
        ->check(CLI::ExistingFile);
    cli.add_option("--width", config.width, "Window or headless picture width in pixels")
        ->check(CLI::Range(90, 4096));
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
    cli.add_option("--autoplay", autoplay,
                   "Let a bot play through the touch input: good, greedy, idle or monkey")
        ->check(CLI::IsMember({"good", "greedy", "idle", "monkey"}));
    bool offline = false;
    cli.add_flag("--offline", offline,
                 "Behave as if the network cannot be reached (every cloud call fails too)");
    platform::LocalCloudGames::Options cloud;
    cli.add_option(
           "--account", cloud.account,
           "Sign in to the local cloud as ID (created on first use); default: this device's last account; "
           "'none': nobody signs in")
        ->check([](const std::string& id) {
            if (id == platform::LocalCloudGames::kNoAccount || platform::LocalCloudGames::ValidAccountId(id))
                return std::string();
            return std::string("an account id is 1 to 64 letters, digits, '.', '_', '-' or '@'");
        });
    cli.add_option(
        "--cloud-dir", cloud.cloudDir,
        "Folder of the local cloud (saved games, leaderboards), shared by every process that uses it; "
        "default: 'cloud' in the data folder");
    cli.add_option("--cloud-latency", cloud.latencyMs, "Milliseconds before each cloud call is answered")
        ->check(CLI::Range(0, 60000));
    std::string cloudFail;
    cli.add_option("--cloud-fail", cloudFail,
                   "Make these cloud calls fail: a comma list of signin,open,read,commit,report")
        ->check([](const std::string& list) {
            platform::LocalCloudGames::Options probe;
            std::string bad;
            return platform::LocalCloudGames::ParseFailList(list, probe, bad)
                       ? std::string()
                       : "unknown cloud call '" + bad + "'";
        });
    bool cloudDump = false;
    cli.add_flag("--cloud-dump", cloudDump,
                 "Print the local cloud's saved games and leaderboard entries as JSON lines, then exit");
    std::string cloudUrl;
#ifndef __EMSCRIPTEN__
    cli.add_option("--cloud-url", cloudUrl,
                   "Use the online service at URL (e.g. http://127.0.0.1:8787) for saved games and "
                   "leaderboards instead of the local cloud")
        ->check([](const std::string& url) {
            const bool scheme = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
            const bool clean = url.find_first_of(" \t\r\n?#") == std::string::npos;
            return scheme && clean && url.size() < 2048
                       ? std::string()
                       : std::string("the service's address is http://HOST:PORT");
        })
        ->excludes("--cloud-dir")
        ->excludes("--cloud-dump")
        ->excludes("--account");
#endif
    cli.add_option("--record", config.record,
                   "Write a replay of this run to FILE (attach it to a bug report)");
    std::string replayPath;
    cli.add_option("--replay", replayPath, "Play a replay written by --record (headless or in a window)")
        ->excludes("--record");
    std::string verifyPath;
    cli.add_option("--verify", verifyPath,
                   "Play the replay of one game (written by --record-game) as the score server does, print "
                   "{\"ok\", \"reason\", \"score\", \"plates\", \"died\"} as JSON and exit (1 when it "
                   "does not prove its result)");
    std::string recordGame;
    cli.add_option(
        "--record-game", recordGame,
        "Write the replay of each finished game at the counter (scene load to bill or death) to FILE, "
        "replacing the one before (what the score server verifies)");
    cli.add_option("--trace", tracePath,
                   "Write every raised event as a JSON line to FILE ('-' for standard output)");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e);
    }
    if (!verifyPath.empty()) return VerifyFile(verifyPath);
    if (!config.audioOut.empty() && !config.headless) {
        std::fprintf(stderr, "--audio-out records a headless run; add --headless\n");
        return 2;
    }
    // A window skips the blank part of the boot fade; a replay boots as its recording did
    // (recordings without the option were all made with the full fade).
    std::string boot = config.headless ? "full" : "quick";
    eng::ReplayReader replay;
    if (!replayPath.empty()) {
        if (!autoplay.empty() || !config.inputScript.empty() || !prefs.empty()) {
            std::fprintf(
                stderr,
                "--replay plays the recorded input and settings; leave out --autoplay, --input and --pref\n");
            return 2;
        }
        std::string error;
        if (!replay.Load(replayPath, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
        const auto& h = replay.header();
        config.replay = &replay;
        config.step = h.step;
        config.width = h.width;
        config.height = h.height;
        auto option = [&](const char* key, const std::string& fallback) {
            auto it = h.options.find(key);
            return it == h.options.end() ? fallback : it->second;
        };
        scene = option("scene", "");
        ads = option("ads", "reward");
        offline = option("offline", "0") == "1";
        boot = option("boot", "full");
    }
    config.recordOptions = {{"scene", scene}, {"ads", ads}, {"offline", offline ? "1" : "0"}, {"boot", boot}};
    config.seedGiven = seed->count() > 0;
    if (config.verbose) eng::Log::SetMinLevel(eng::LogLevel::Debug);
    if (config.seedGiven) ParseWhole(seedText, config.seed);
    if (frames->count() > 0) {
        uint64_t n = 0;
        ParseWhole(framesText, n);
        config.frames = static_cast<int64_t>(n);
    }
    game::PrefsManager::DeclareKeyKinds();
    for (const std::string& kv : prefs) {
        const size_t eq = kv.find('=');
        config.prefs.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
        eng::PlayerPrefs::Value v;
        std::string why;
        if (!eng::PlayerPrefs::FromText(config.prefs.back().first, config.prefs.back().second, v, why)) {
            std::fprintf(stderr, "--pref: %s\n", why.c_str());
            return 2;
        }
    }
    platform::LocalRewardedVideo::Mode mode{};
    platform::LocalRewardedVideo::ParseMode(ads, mode);
    platform::LocalRewardedVideo::SetMode(mode);
    eng::Application::SetOffline(offline);
    std::string bad;
    platform::LocalCloudGames::ParseFailList(cloudFail, cloud, bad);
    if (cloud.cloudDir.empty() || cloudDump) {
        const std::string data = eng::AppRunner::PrepareDataDir(config.dataDir);
        cloud.deviceDir = data;
        if (cloud.cloudDir.empty() && !data.empty()) cloud.cloudDir = data + "/cloud";
    }
    if (cloudDump) {
        std::string lines;
        if (!platform::LocalCloudGames::Dump(cloud.cloudDir, lines)) {
            std::fprintf(stderr, "cannot read the cloud folder '%s'\n", cloud.cloudDir.c_str());
            return 1;
        }
        std::fputs(lines.c_str(), stdout);
        return 0;
    }
    config.assetRoots = {SUSHI_ASSET_DIR, SUSHI_GENERATED_ASSET_DIR};

    game::Tracer tracer;
    if (!tracePath.empty()) {
        if (!tracer.Open(tracePath)) return 2;
        game::RegisterDishTraceSummaries();
        game::RegisterGameStateTrace();
        game::EventManager::SetObserver(&tracer);
    }

    const game::FinishedGameSink recorder = recordGame.empty() ? nullptr : GameRecorder(recordGame);
    game::SetFinishedGameSink(recorder);
    eng::AppRunner runner;
    int code = runner.Run(config, [&] {
        cloud.deviceDir = eng::AppRunner::dataDir();
        platform::LocalCloudGames::options = cloud;
        platform::CloudGames::Reset();
#ifndef __EMSCRIPTEN__
        if (!cloudUrl.empty()) {
            auto http = std::make_unique<platform::HttpCloudGames>(
                platform::HttpCloudOptions{cloudUrl, eng::AppRunner::dataDir()});
            // Every finished game goes to the service with its replay, which proves its bill.
            game::SetFinishedGameSink(
                [recorder, service = http.get()](const std::string& replay, const game::GameResult& result) {
                    if (recorder) recorder(replay, result);
                    // A fugu's death shows no bill: nothing for the boards.
                    if (!result.died && &platform::CloudGames::service() == service)
                        service->QueueFinishedGame(replay, result.score, result.plates);
                });
            platform::CloudGames::Install(std::move(http));
        }
#endif
        content::RegisterAll();
        const std::string& first = scene.empty() ? content::FirstScene() : scene;
        if (!eng::SceneManager::HasScene(first)) {
            std::fprintf(stderr, "no scene named '%s'\n", first.c_str());
            eng::AppRunner::RequestQuit(2);
            return;
        }
        if (!autoplay.empty()) {
            game::AutoPlayer::Policy policy{};
            game::AutoPlayer::ParsePolicy(autoplay, policy);
            game::AutoPlayer::Create(policy, eng::AppRunner::scriptedInput(), config.seed);
        }
        // Entered as the title would enter it, so the game starts when the scene is uncovered.
        content::SetBootTarget(first);
        content::SetQuickBoot(boot == "quick");
        eng::SceneManager::LoadScene("Boot");
    });
    game::EventManager::SetObserver(nullptr);
    // What the service was still being told (the last game's report) gets a moment to finish.
    platform::CloudGames::service().DrainPending(std::chrono::milliseconds(3000));
    if (!tracer.Close() && code == 0) code = 1;
    return code;
}
