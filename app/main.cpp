/*
 * Turns the command line into one run of the game and returns its exit code. The option texts are
 * checked while they are parsed and collected in one Options object; a replay then overwrites part
 * of it, and the result is copied into the engine's config and the platform's settings. Verifying
 * a replay and dumping the cloud end the program before the engine runs. Otherwise the runner
 * calls Boot once it is up, which installs the cloud service and loads the boot scene. The Options
 * object is shared by reference throughout, so it has to outlive the run.
 */
#include <CLI/CLI.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "app/GameReplays.h"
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
#include "platform/LocalCloudGames.h"
#include "platform/LocalRewardedVideo.h"
#ifndef __EMSCRIPTEN__
#include "platform/http/HttpCloudGames.h"
#endif

namespace {

// Room for an open and a commit of a cloud a second slow.
constexpr std::chrono::milliseconds kCloudQuitWait{3000};

// A whole number from 0 to 2^64 - 1, written in decimal (seeds, frame counts).
bool ParseWhole(const std::string& text, uint64_t& out) {
    // Twenty digits is the length of 2^64 - 1, so longer texts are refused at once, even when they
    // only have leading zeros. Signs, spaces and points fail the digit test.
    if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    uint64_t v = 0;
    for (char c : text) {
        const uint64_t d = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, since v * 10 + d could wrap. With v = 1844674407370955161, a
        // last digit of 5 passes and gives 2^64 - 1, while 6 lowers the bound to
        // 1844674407370955160 and is refused.
        if (v > (UINT64_MAX - d) / 10) return false;
        v = v * 10 + d;
    }
    // Written only on success, so a refused text leaves the caller's value as it was.
    out = v;
    return true;
}

// Everything the command line sets.
struct Options {
    eng::AppConfig config;
    std::string scene;
    std::string tracePath;
    std::string framesText;
    std::string seedText;
    std::vector<std::string> prefs;
    std::string ads = "reward";
    std::string autoplay;
    bool offline = false;
    platform::LocalCloudGames::Options cloud;
    std::string cloudFail;
    bool cloudDump = false;
    std::string cloudUrl;  // the online service instead of the local cloud
    std::string replayPath;
    std::string verifyPath;
    std::string recordGame;
    // A window skips the blank part of the boot fade; a replay boots as its recording did
    // (recordings without the option were all made with the full fade).
    std::string boot;
};

// How the run goes: window or headless, length, seed, picture, sound and touches.
void DeclareRunOptions(CLI::App& cli, Options& o) {
    eng::AppConfig& config = o.config;
    cli.add_flag("--headless", config.headless, "Run without a window or sound device, at a fixed step");
    // The limit is 2^63 - 1 rather than the parser's own, because ApplyOptions stores the count in
    // a signed 64-bit field.
    cli.add_option("--frames", o.framesText, "Stop after N frames")->check([](const std::string& t) {
        uint64_t v = 0;
        return ParseWhole(t, v) && v <= static_cast<uint64_t>(INT64_MAX)
                   ? std::string()
                   : "a number of frames is a whole number from 0 to 2^63-1, not '" + t + "'";
    });
    cli.add_option("--seed", o.seedText, "Seed of the random numbers (same seed, same game)")
        ->check([](const std::string& t) {
            uint64_t v = 0;
            return ParseWhole(t, v) ? std::string()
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
            // `end` has to reach the end of the text, so "0.02s" is refused. strtod also accepts
            // "nan" and "inf", and a NaN would slip through both range comparisons, hence the
            // isfinite test.
            if (t.empty() || *end != '\0' || !std::isfinite(v) || v < eng::ReplayHeader::kMinStep ||
                v > eng::ReplayHeader::kMaxStep)
                return "the step is a number of seconds from 0.001 to 0.5, not '" + t + "'";
            return std::string();
        });
    cli.add_option("--scene", o.scene, "Scene to open at start");
    cli.add_option("--screenshot", config.screenshot, "Write the last frame as a PNG (works headless)");
    cli.add_flag("--draw-all", config.drawAll,
                 "Headless: draw every frame with the software renderer (to time drawing)");
    cli.add_flag("--verbose", config.verbose,
                 "Log more: the time to the first picture with content, every vibration, every scene step "
                 "worth a line");
    // The option's handle is kept so that --audio-stems can name it as a requirement below.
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
        ->check(CLI::Range(eng::ReplayHeader::kMinWidth, eng::ReplayHeader::kMaxSide));
    cli.add_option("--height", config.height, "Window or headless picture height in pixels")
        ->check(CLI::Range(eng::ReplayHeader::kMinHeight, eng::ReplayHeader::kMaxSide));
}

// What the game around the counter does: settings, adverts, a bot, the network.
void DeclareGameOptions(CLI::App& cli, Options& o) {
    cli.add_option("--pref", o.prefs, "Store a setting before the run starts: KEY=VALUE (repeatable)")
        ->each([](const std::string& kv) {
            // An empty text has no '=', so the first test throws before front() could be called on
            // an empty string. A missing value is allowed: "KEY=" passes here.
            if (kv.find('=') == std::string::npos || kv.front() == '=')
                throw CLI::ValidationError("--pref", "expected KEY=VALUE, got '" + kv + "'");
        });
    cli.add_option("--ads", o.ads, "How the stand-in rewarded video behaves: reward, close or fail")
        ->check(CLI::IsMember({"reward", "close", "fail"}));
    cli.add_option("--autoplay", o.autoplay,
                   "Let a bot play through the touch input: good, greedy, idle or monkey")
        ->check(CLI::IsMember({"good", "greedy", "idle", "monkey"}));
    cli.add_flag("--offline", o.offline,
                 "Behave as if the network cannot be reached (every cloud call fails too)");
}

// The local cloud: who signs in, where it is kept, how it answers.
void DeclareCloudOptions(CLI::App& cli, Options& o) {
    cli.add_option(
           "--account", o.cloud.account,
           "Sign in to the local cloud as ID (created on first use); default: this device's last account; "
           "'none': nobody signs in")
        ->check([](const std::string& id) {
            if (id == platform::LocalCloudGames::kNoAccount || platform::LocalCloudGames::ValidAccountId(id))
                return std::string();
            return std::string("an account id is 1 to 64 letters, digits, '.', '_', '-' or '@'");
        });
    cli.add_option(
        "--cloud-dir", o.cloud.cloudDir,
        "Folder of the local cloud (saved games, leaderboards), shared by every process that uses it; "
        "default: 'cloud' in the data folder");
    cli.add_option("--cloud-latency", o.cloud.latencyMs, "Milliseconds before each cloud call is answered")
        ->check(CLI::Range(0, 60000));
    cli.add_option("--cloud-fail", o.cloudFail,
                   "Make these cloud calls fail: a comma list of signin,open,read,commit,report")
        ->check([](const std::string& list) {
            // Parsed into a throwaway object, so the check only finds the first complaint and
            // leaves the real options alone. ApplyOptions parses the same list again into o.cloud.
            platform::LocalCloudGames::Options probe;
            std::string bad;
            return platform::LocalCloudGames::ParseFailList(list, probe, bad)
                       ? std::string()
                       : "unknown cloud call '" + bad + "'";
        });
    cli.add_flag("--cloud-dump", o.cloudDump,
                 "Print the local cloud's saved games and leaderboard entries as JSON lines, then exit");
#ifndef __EMSCRIPTEN__
    cli.add_option("--cloud-url", o.cloudUrl,
                   "Use the online service at URL (e.g. http://127.0.0.1:8787) for saved games and "
                   "leaderboards instead of the local cloud")
        ->check([](const std::string& url) {
            // rfind with position 0 can only match at the start, which makes it a prefix test.
            const bool scheme = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
            // A query or fragment is refused along with white space, so the address is a plain
            // base.
            const bool clean = url.find_first_of(" \t\r\n?#") == std::string::npos;
            return scheme && clean && url.size() < 2048
                       ? std::string()
                       : std::string("the service's address is http://HOST:PORT");
        })
        ->excludes("--cloud-dir")
        ->excludes("--cloud-dump")
        ->excludes("--account")
        ->excludes("--cloud-latency")
        ->excludes("--cloud-fail");
#endif
}

// What the run writes down or plays back: replays and the event trace.
void DeclareRecordOptions(CLI::App& cli, Options& o) {
    cli.add_option("--record", o.config.record,
                   "Write a replay of this run to FILE (attach it to a bug report)");
    cli.add_option("--replay", o.replayPath, "Play a replay written by --record (headless or in a window)")
        ->excludes("--record");
    cli.add_option(
        "--record-game", o.recordGame,
        "Write the replay of each finished game at the counter (scene load to bill or death) to FILE, "
        "replacing the one before: what the score server verifies");
    cli.add_option("--verify", o.verifyPath,
                   "Play the replay of one game (written by --record-game) as the score server does, print "
                   "{\"ok\", \"reason\", \"score\", \"plates\", \"died\"} as JSON and exit (1 when it "
                   "does not prove its result)");
    cli.add_option("--trace", o.tracePath,
                   "Write every raised event as a JSON line to FILE ('-' for standard output)");
}

// Plays a replay with the size, step, seed and options it was recorded with; false (and a line on
// standard error) when it cannot.
bool TakeReplay(Options& o, eng::ReplayReader& replay) {
    // Refused before the file is opened: a bot, a touch script or changed settings would compete
    // with what the recording holds.
    if (!o.autoplay.empty() || !o.config.inputScript.empty() || !o.prefs.empty()) {
        std::fprintf(
            stderr,
            "--replay plays the recorded input and settings; leave out --autoplay, --input and --pref\n");
        return false;
    }
    std::string error;
    if (!replay.Load(o.replayPath, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    const auto& h = replay.header();
    // The config keeps a pointer to the caller's reader, so the reader must live until the run is
    // over.
    o.config.replay = &replay;
    o.config.step = h.step;
    o.config.width = h.width;
    o.config.height = h.height;
    // Looks up a recorded option, with a fallback for recordings that lack the key.
    auto option = [&](const char* key, const std::string& fallback) {
        auto it = h.options.find(key);
        return it == h.options.end() ? fallback : it->second;
    };
    // These replace whatever --scene, --ads and --offline said. ApplyOptions reads them
    // afterwards, which is why it must run after this function.
    o.scene = option("scene", "");
    o.ads = option("ads", "reward");
    o.offline = option("offline", "0") == "1";
    o.boot = option("boot", "full");
    return true;
}

// The checked texts become the run's settings; false (and a line on standard error) for a --pref
// whose value does not fit its key.
bool ApplyOptions(const CLI::App& cli, Options& o) {
    eng::AppConfig& config = o.config;
    // The same four keys that TakeReplay looks up, with offline written as "1" or "0". Change both
    // places together, or a new recording will play back with fallbacks.
    config.recordOptions = {
        {"scene", o.scene}, {"ads", o.ads}, {"offline", o.offline ? "1" : "0"}, {"boot", o.boot}};
    // Counts the option's uses instead of looking at the value, so that --seed 0 still counts as
    // given.
    config.seedGiven = cli.count("--seed") > 0;
    if (config.verbose) eng::Log::SetMinLevel(eng::LogLevel::Debug);
    // The result can be ignored here and for the frames below, because the option's check already
    // ran the same parser on the same text.
    if (config.seedGiven) ParseWhole(o.seedText, config.seed);
    if (cli.count("--frames") > 0) {
        uint64_t n = 0;
        ParseWhole(o.framesText, n);
        // The cast cannot overflow: the check on --frames refused anything above INT64_MAX.
        config.frames = static_cast<int64_t>(n);
    }
    for (const std::string& kv : o.prefs) {
        // Splits at the first '=', so "a=b=c" sets key "a" to "b=c". The option's check made sure
        // that there is one and that the key is not empty.
        const size_t eq = kv.find('=');
        config.prefs.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
        eng::PlayerPrefs::Value v;
        std::string why;
        // Only the conversion is tested and `v` is dropped; the config carries the text itself.
        if (!eng::PlayerPrefs::FromText(config.prefs.back().first, config.prefs.back().second, v, why)) {
            std::fprintf(stderr, "--pref: %s\n", why.c_str());
            return false;
        }
    }
    platform::LocalRewardedVideo::Mode mode{};
    platform::LocalRewardedVideo::ParseMode(o.ads, mode);
    platform::LocalRewardedVideo::SetMode(mode);
    eng::Application::SetOffline(o.offline);
    std::string bad;
    // This time the list goes into the real cloud options. They are copied to the local cloud in
    // Boot, so the parse has to come before that.
    platform::LocalCloudGames::ParseFailList(o.cloudFail, o.cloud, bad);
    // A dump needs this even with --cloud-dir given, to learn the device folder; the inner test
    // then leaves the given cloud folder in place.
    if (o.cloud.cloudDir.empty() || o.cloudDump) {
        // Only named here: the run makes the folder (and says if it cannot), a dump only looks.
        const std::string data = eng::AppRunner::PrepareDataDir(config.dataDir, false);
        o.cloud.deviceDir = data;
        // With the data folder "d" the cloud lands in "d/cloud". If no data folder came back, the
        // name stays empty instead of becoming "/cloud" at the root.
        if (o.cloud.cloudDir.empty() && !data.empty()) o.cloud.cloudDir = data + "/cloud";
    }
    config.assetRoots = {SUSHI_ASSET_DIR, SUSHI_GENERATED_ASSET_DIR};
    return true;
}

// Relies on ApplyOptions having filled in the cloud folder. The text is printed in one go after
// the whole read succeeded, so a failure leaves standard output empty and gives exit code 1.
int DumpCloud(const Options& o) {
    std::string lines;
    if (!platform::LocalCloudGames::Dump(o.cloud.cloudDir, lines)) {
        std::fprintf(stderr, "cannot read the cloud folder '%s'\n", o.cloud.cloudDir.c_str());
        return 1;
    }
    std::fputs(lines.c_str(), stdout);
    return 0;
}

// With --cloud-url: the online service, and every finished game goes to it with its replay, which
// proves its bill.
void UseOnlineService(const Options& o) {
#ifndef __EMSCRIPTEN__
    if (o.cloudUrl.empty()) return;
    auto http = std::make_unique<platform::HttpCloudGames>(
        platform::HttpCloudOptions{o.cloudUrl, eng::AppRunner::dataDir()});
    // Takes over the file writing as well: when --record-game is given, the writer is held inside
    // this sink, so one finished game is both saved and queued. Without it `record` is empty,
    // hence the test before the call.
    game::SetFinishedGameSink(
        [record = o.recordGame.empty() ? nullptr : app::FinishedGameWriter(o.recordGame),
         service = http.get()](const std::string& replay, const game::GameResult& result) {
            if (record) record(replay, result);
            // A fugu's death shows no bill: nothing for the boards.
            if (!result.died && &platform::CloudGames::service() == service)
                service->QueueFinishedGame(replay, result.score, result.plates);
        });
    // Comes after the sink has taken its pointer, since `http` is empty once moved. The move hands
    // over ownership and leaves the object at the same address.
    platform::CloudGames::Install(std::move(http));
#else
    (void)o;
#endif
}

// Runs once the engine is up: the cloud, the scenes, the bot, and the boot scene that opens the
// first one.
void Boot(Options& o) {
    // Replaces the folder that ApplyOptions may have named, now that the runner has settled the
    // real one.
    o.cloud.deviceDir = eng::AppRunner::dataDir();
    // The options go in before the Reset, and the online service after it, so that the Reset comes
    // between the settings and the service that may take the local cloud's place.
    platform::LocalCloudGames::options = o.cloud;
    platform::CloudGames::Reset();
    UseOnlineService(o);
    // A quit waits a little for the cloud's answers; the next start does what is left.
    eng::AppRunner::AtQuit([] { platform::CloudGames::service().DrainPending(kCloudQuitWait); });
    content::RegisterAll();
    const std::string& first = o.scene.empty() ? content::FirstScene() : o.scene;
    // Asked after RegisterAll, so that the content's scenes are known. An unknown name ends the
    // run with code 2, and nothing is loaded.
    if (!eng::SceneManager::HasScene(first)) {
        std::fprintf(stderr, "no scene named '%s'\n", first.c_str());
        eng::AppRunner::RequestQuit(2);
        return;
    }
    if (!o.autoplay.empty()) {
        game::AutoPlayer::Policy policy{};
        // The policy name was limited to the four known words by the option's check, so the result
        // is not looked at.
        game::AutoPlayer::ParsePolicy(o.autoplay, policy);
        // The bot plays through the runner's scripted input and draws on the run's seed, so that
        // its choices can be repeated along with the game.
        game::AutoPlayer::Create(policy, eng::AppRunner::scriptedInput(), o.config.seed);
    }
    // Entered as the title would enter it, so the game starts when the scene is uncovered.
    content::SetBootTarget(first);
    content::SetQuickBoot(o.boot == "quick");
    // Last, because the boot scene depends on the target and the fade length set just above.
    eng::SceneManager::LoadScene("Boot");
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    CLI::App cli{"Sushi Counter: tap to eat, swipe away the wasabi and the fugu."};
    DeclareRunOptions(cli, o);
    DeclareGameOptions(cli, o);
    DeclareCloudOptions(cli, o);
    DeclareRecordOptions(cli, o);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help this way too; exit() prints the right text and gives 0 for help and
        // another code for a real error.
        return cli.exit(e);
    }
    if (!o.config.audioOut.empty() && !o.config.headless) {
        std::fprintf(stderr, "--audio-out records a headless run; add --headless\n");
        return 2;
    }
    // Leaves before settings, replay or engine are touched, so --verify ignores the other run
    // options.
    if (!o.verifyPath.empty()) return app::VerifyReplayFile(o.verifyPath);
    // Only the default: TakeReplay overwrites it with the recorded boot, so a replay shown in a
    // window keeps the timing of its recording.
    o.boot = o.config.headless ? "full" : "quick";
    // Settings from the command line and from a replay are read with the kinds the game reads.
    game::PrefsManager::DeclareKeyKinds();
    // Declared before the runner, and so destroyed after it, because the config points to it
    // during the run.
    eng::ReplayReader replay;
    // Runs before ApplyOptions, which copies the scene, adverts, offline and boot values onwards.
    // In the other order the recorded ones would be read too late.
    if (!o.replayPath.empty() && !TakeReplay(o, replay)) return 2;
    if (!ApplyOptions(cli, o)) return 2;
    // Stands after ApplyOptions, which works out the cloud folder, and before anything that would
    // start a run.
    if (o.cloudDump) return DumpCloud(o);

    game::Tracer tracer;
    // The trace is opened before the run and its failure is fatal, so a run that was asked for a
    // trace does not go on without one.
    if (!o.tracePath.empty()) {
        if (!tracer.Open(o.tracePath)) return 2;
        game::RegisterDishTraceSummaries();
        game::RegisterGameStateTrace();
        game::EventManager::SetObserver(&tracer);
    }

    // With --cloud-url, Boot later sets a sink of its own that carries this writer along.
    if (!o.recordGame.empty()) app::WriteFinishedGamesTo(o.recordGame);
    eng::AppRunner runner;
    int code = runner.Run(o.config, [&] { Boot(o); });
    // Detached before the tracer is closed, so that no event can reach a closed or destroyed
    // observer.
    game::EventManager::SetObserver(nullptr);
    // A trace that could not be finished turns a good run into exit code 1, but an earlier failure
    // keeps its own code.
    if (!tracer.Close() && code == 0) code = 1;
    return code;
}
