/*
 * Checks that a game recorded live gives the same result when its replay text is played back, and
 * that altered texts are refused with a reason. Record runs the whole app with a bot and collects
 * the text of each finished game through a sink; GoodGame keeps one such run for the tests that
 * share it. The texts go to verify::VerifyGameReplay, whose outcome is compared with what the live
 * game reported. Each tampering case alters the good text, either directly or through its parsed
 * data with Data, and can name a part of the refusal it expects.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <string>

#include "content/Content.h"
#include "engine/app/AppConfig.h"
#include "engine/app/AppRunner.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "game/bot/AutoPlayer.h"
#include "game/replay/GameRecorder.h"
#include "game/replay/GameReplayText.h"
#include "platform/CloudGames.h"
#include "platform/LocalCloudGames.h"
#include "tests/support/TempDir.h"
#include "verify/VerifyGameReplay.h"

namespace {

// text and result belong to the first game finished in the run, which is also all[0]. If no game
// finished, text and all stay empty, so tests check for that before they use them.
struct Recorded {
    std::string text;
    game::GameResult result;
    std::vector<std::string> all;  // every game finished in the run
};

// What a window does to the screen's size: in the drawing phase of one frame, as the window's
// renderer finds its output resized.
class Resizer final : public eng::ISystem {
  public:
    // Compared with the frame count for equality, so the new size is set in one frame only and
    // then stays.
    int64_t atFrame = -1;
    int width = 0, height = 0;
    eng::PhaseSet phases() const override { return eng::PhaseBit(eng::Phase::Render); }
    void Run(eng::Phase) override {
        if (eng::Time::frameCount != atFrame) return;
        eng::Camera::main().pixelWidth = width;
        eng::Camera::main().pixelHeight = height;
    }
};

// A headless run in this process with a bot at the counter, straight into the game scene; the
// replays of the games it finished. `script`: a touch script played besides (app events, keys);
// `resize`: a new screen size from a frame on.
Recorded Record(game::AutoPlayer::Policy policy, uint64_t seed, int64_t frames,
                const std::string& script = "", Resizer* resize = nullptr) {
    // Declared before the runner, so it is destroyed after it: the data folder and the script file
    // exist for as long as the run needs them.
    test::TempDir dir("sushi-verify");
    Recorded out;
    // The sink runs once for each finished game and writes into the local out through a reference.
    // That is why it is replaced by an empty one before Record returns.
    game::SetFinishedGameSink([&](const std::string& replay, const game::GameResult& r) {
        if (out.all.empty()) {
            out.text = replay;
            out.result = r;
        }
        out.all.push_back(replay);
    });
    eng::AppConfig config;
    config.headless = true;
    config.frames = frames;
    // The same seed goes to the app and to the bot below, so one number decides both the game and
    // how it is played. Two calls with equal arguments can then be compared text for text.
    config.seed = seed;
    config.seedGiven = true;
    config.dataDir = dir.path().string();
    config.prefs = {{"tutorialDone", "1"}};
    config.assetRoots = {SUSHI_SOURCE_DIR "/assets"};
    if (!script.empty()) {
        // The stream is a temporary that closes at the end of its statement, so the script is
        // completely written before the runner opens it.
        config.inputScript = (dir / "script.jsonl").string();
        std::ofstream(config.inputScript) << script;
    }
    eng::AppRunner runner;
    runner.Run(config, [&] {
        // The system is handed over as a plain pointer and stays the caller's, so a Resizer must
        // live until Record returns.
        if (resize) eng::World::Get().AddSystem(resize);
        platform::LocalCloudGames::options = {};
        platform::CloudGames::Reset();
        // The content is registered before the Boot scene is asked for by name, and the boot
        // target is set first too, so that Boot leads straight to the game scene.
        content::RegisterAll();
        game::AutoPlayer::Create(policy, eng::AppRunner::scriptedInput(), seed);
        content::SetBootTarget("SampleScene");
        content::SetQuickBoot(false);
        eng::SceneManager::LoadScene("Boot");
    });
    game::SetFinishedGameSink({});
    return out;
}

// Recorded at the first call and kept for the process, because a run of 40000 frames is too long
// to repeat for each tampering case. Callers share the one object and work on copies of its text.
const Recorded& GoodGame() {
    static const Recorded r = Record(game::AutoPlayer::Policy::Good, 7, 40000);
    return r;
}

// The replay read, changed and written again, well formed.
std::string Data(const std::string& text, const std::function<void(game::GameReplayData&)>& change) {
    // Rewriting from the parsed data keeps line counts and totals in step with the change, so the
    // refusal comes from the change itself and not from a text that no longer adds up. If the text
    // can't be read, the returned message stands in for the replay and makes the expected reason
    // fail to match.
    game::GameReplayData d;
    std::string why;
    if (!game::ReadGameReplay(text, d, why)) return "unreadable: " + why;
    change(d);
    return game::WriteGameReplay(d);
}

// The first finger put down in the game.
eng::Touch& FirstTap(game::GameReplayData& d) {
    // The reference points into d.inputs, so a caller can change the touch in place, but must not
    // add or remove inputs while holding it.
    for (auto& in : d.inputs)
        for (auto& t : in.touches)
            if (t.phase == eng::TouchPhase::Began) return t;
    // A reference has to be returned even when no touch is found. The static gives the caller
    // something to write to, while ADD_FAILURE marks the test as failed.
    static eng::Touch none;
    ADD_FAILURE() << "no touch in the game";
    return none;
}

// Replaces the first match of `pattern` in the replay by `with` ($1... name its groups).
std::string Edit(const std::string& text, const std::string& pattern, const std::string& with) {
    // Without a match the text comes back unchanged; the Tampered test catches that by comparing
    // it with the good one. With the pattern for the score and "score":9$1, a score of 120 becomes
    // 9120.
    return std::regex_replace(text, std::regex(pattern), with, std::regex_constants::format_first_only);
}

TEST(VerifyGameReplay, AGoodBotsGameProvesTheScoreAndPlatesOfItsBillEveryTime) {
    const Recorded& g = GoodGame();
    ASSERT_FALSE(g.text.empty()) << "the bot finished no game";
    EXPECT_GT(g.result.score, 0);
    EXPECT_GT(g.result.plates, 0);
    EXPECT_FALSE(g.result.died);
    // A long game stays compact: equal steps are runs, only frames with input have a line.
    EXPECT_LT(g.text.size(), 256u * 1024u);
    // The second pass shows that the first leaves nothing behind in the process-wide engine state
    // that would change a later proof.
    for (int pass = 0; pass < 2; ++pass) {
        const verify::Outcome o = verify::VerifyGameReplay(g.text);
        EXPECT_TRUE(o.ok) << o.reason;
        EXPECT_EQ(o.result.score, g.result.score);
        EXPECT_EQ(o.result.plates, g.result.plates);
        EXPECT_FALSE(o.result.died);
    }
}

// The greedy bot with this seed has to lose its first finished game within 3000 frames. A change
// to the game's rules or to the bot can break that assumption, and then the seed needs choosing
// again.
TEST(VerifyGameReplay, AGameEndedByAFuguProvesItsDeath) {
    const Recorded g = Record(game::AutoPlayer::Policy::Greedy, 3, 3000);
    ASSERT_FALSE(g.text.empty());
    EXPECT_TRUE(g.result.died);
    const verify::Outcome o = verify::VerifyGameReplay(g.text);
    EXPECT_TRUE(o.ok) << o.reason;
    EXPECT_TRUE(o.result.died);
    EXPECT_EQ(o.result.plates, g.result.plates);
}

TEST(VerifyGameReplay, EachGameHasItsOwnStreamDrawnFromTheRunsSeed) {
    const Recorded a = Record(game::AutoPlayer::Policy::Greedy, 5, 3000);
    const Recorded b = Record(game::AutoPlayer::Policy::Greedy, 5, 3000);
    // Guards the reads of all[0] and all[1] below; the run must be long enough for two games.
    ASSERT_GE(a.all.size(), 2u);
    EXPECT_EQ(a.all, b.all);  // the run's seed decides every game
    game::GameReplayData first, second;
    std::string why;
    ASSERT_TRUE(game::ReadGameReplay(a.all[0], first, why)) << why;
    ASSERT_TRUE(game::ReadGameReplay(a.all[1], second, why)) << why;
    // If both games drew from the same seed, the second could not be told from the first by its
    // stream. The seed is kept in each replay, so each can be proved without the games before it.
    EXPECT_NE(first.seed, second.seed);
    // The second game of the run proves itself on its own too.
    const verify::Outcome o = verify::VerifyGameReplay(a.all[1]);
    EXPECT_TRUE(o.ok) << o.reason;
}

// Leaving (which pauses) and coming back, the back key that resumes, a stalled frame and a window resized
// mid-game: all reach the game through its replay as they did live.
TEST(VerifyGameReplay, WhatHappensAroundTheGameIsPlayedBackToo) {
    Resizer resize;
    // Later than the last scripted event at frame 2600, so the resize is not mixed up with the
    // pause, the back key or the stall.
    resize.atFrame = 4000;
    resize.width = 720;
    resize.height = 1280;
    const std::string script = R"({"frame": 2000, "app": "away"}
{"frame": 2120, "app": "back"}
{"frame": 2300, "key": "back"}
{"frame": 2600, "stall": 10.0}
)";
    const Recorded g = Record(game::AutoPlayer::Policy::Good, 11, 40000, script, &resize);
    ASSERT_FALSE(g.text.empty());
    game::GameReplayData d;
    std::string why;
    ASSERT_TRUE(game::ReadGameReplay(g.text, d, why)) << why;
    // The flags are added up as 0 or 1, so these are counts of input entries. Each has to be
    // exactly 1: an event missing from the replay and one recorded twice both fail.
    int away = 0, back = 0, keys = 0, sizes = 0;
    for (const auto& in : d.inputs) {
        away += in.away;
        back += in.returned;
        keys += in.back;
        sizes += in.width == 720 && in.height == 1280;
    }
    EXPECT_EQ(away, 1);
    EXPECT_EQ(back, 1);
    EXPECT_EQ(keys, 1);
    // The size is written only at the frame where it changes. An entry without a change has no
    // width, and playback then leaves the camera's size alone.
    EXPECT_EQ(sizes, 1);
    const verify::Outcome o = verify::VerifyGameReplay(g.text);
    EXPECT_TRUE(o.ok) << o.reason;
    EXPECT_EQ(o.result.score, g.result.score);
    // Played on the first size throughout, the game goes another way.
    for (auto& in : d.inputs)
        if (in.width == 720) in.width = in.height = 0;
    // Zero width and height mean no change of size, so the camera keeps its starting size and the
    // touches recorded after the resize fall on other places in the scene.
    EXPECT_FALSE(verify::VerifyGameReplay(game::WriteGameReplay(d)).ok);
}

// Data depends on this: because reading and writing alone give back the same text, what differs
// after an edit through Data is the edit itself.
TEST(VerifyGameReplay, TheTextReadsBackToTheSameText) {
    game::GameReplayData d;
    std::string why;
    ASSERT_TRUE(game::ReadGameReplay(GoodGame().text, d, why)) << why;
    EXPECT_EQ(game::WriteGameReplay(d), GoodGame().text);
}

// The name becomes part of the test's name, so it must be unique and use only letters, digits and
// underscores. edit gets the good text and returns the altered one.
struct Tamper {
    std::string name;
    std::function<std::string(const std::string&)> edit;
    std::string reason;  // a part of the reason; empty: any refusal
};

// The edits are functions that receive the good text later, so building this list does not record
// a game. Where the expected reason is empty, the place at which the replay goes wrong depends on
// the recorded game.
std::vector<Tamper> Tampers() {
    return {
        {"OneTouchMoved",
         [](const std::string& t) {
             // 60 pixels to the right on one tap; the touch itself stays well formed, so only
             // playing the game can show the difference.
             return Data(t, [](game::GameReplayData& d) { FirstTap(d).position.x += 60.0f; });
         },
         ""},
        {"OneTouchLeftOut",
         [](const std::string& t) { return Edit(t, R"(\{"f":\d+,"t":\[\[\d+,0,[^\n]*\n)", ""); },
         "damaged: input lines missing"},
        {"HigherScoreClaimed",
         [](const std::string& t) { return Edit(t, R"("score":(\d+))", R"("score":9$1)"); },
         "claimed result differs"},
        {"MorePlatesClaimed",
         [](const std::string& t) { return Edit(t, R"("plates":(\d+))", R"("plates":1$1)"); },
         "claimed result differs"},
        {"ALifeClaimedBack",
         [](const std::string& t) { return Edit(t, R"("died":false)", R"("died":true)"); },
         "claimed result differs"},
        {"AnotherBuild",
         [](const std::string& t) { return Edit(t, R"("build":"[^"]*")", R"("build":"sc1-0")"); },
         "another build"},
        {"CutInHalf", [](const std::string& t) { return t.substr(0, t.size() / 2); }, "damaged: cut short"},
        {"CutAtALine", [](const std::string& t) { return t.substr(0, t.rfind("{\"end\"")); },
         "damaged: cut short"},
        {"BitFlipped",
         [](const std::string& t) {
             std::string s = t;
             // Flips one bit of whatever character stands a third of the way in: a digit 1 (0x31)
             // would become 5 (0x35), while a quote or bracket would break the JSON. The reason is
             // therefore left open.
             s[s.size() / 3] ^= 0x04;
             return s;
         },
         ""},
        {"Empty", [](const std::string&) { return std::string(); }, "damaged"},
        {"NotJson", [](const std::string&) { return std::string("sushi\n"); }, "damaged: not JSON"},
        {"HugeFrameCount",
         [](const std::string& t) { return Edit(t, R"("frames":\d+)", R"("frames":99999999999)"); },
         "longer than a game can be (1500000 frames at most)"},
        {"MoreGameTimeThanAGameHas",
         [](const std::string& t) {
             return Data(t, [](game::GameReplayData& d) {
                 // 20000 steps of 0.25 s make 5000 s, over the 3600 s allowed, while the frame
                 // count is far below 1500000. Each step is within its own limit, so the total is
                 // what gets refused.
                 d.real.assign(20000, 0.25f);
                 d.game.assign(20000, 0.25f);
                 d.inputs.clear();
             });
         },
         "longer than a game can be (3600 s of game time at most)"},
        {"HugeRun",
         [](const std::string& t) { return Edit(t, R"(\{"real":\[)", R"({"real":[[99999999999,1],)"); },
         "damaged"},
        {"SeedAsANumber",
         [](const std::string& t) { return Edit(t, R"re("seed":"(\d+)")re", R"("seed":$1)"); },
         "damaged: no seed"},
        {"TutorialAsText",
         [](const std::string& t) { return Edit(t, R"("tutorialDone":1)", R"("tutorialDone":"yes")"); },
         "damaged: bad settings"},
        {"BackAsText",
         [](const std::string& t) { return Edit(t, R"(\{"f":(\d+),)", R"({"f":$1,"back":"yes",)"); },
         "damaged: bad back key"},
        {"TouchFarOffScreen",
         [](const std::string& t) {
             return Data(t, [](game::GameReplayData& d) { FirstTap(d).position.x = 1e9f; });
         },
         "damaged: touch out of bounds"},
        {"TouchPhaseUnknown",
         [](const std::string& t) {
             // The cast makes a phase value the enum does not name, which the writer puts in the
             // text as a number and the reader has to refuse.
             return Data(
                 t, [](game::GameReplayData& d) { FirstTap(d).phase = static_cast<eng::TouchPhase>(7); });
         },
         "damaged: touch out of bounds"},
        {"TooManyFingers",
         [](const std::string& t) {
             // Builds a list of 17 touches with ids 0 to 16. The entry's own touches are moved
             // under a key "x", so the brackets still balance and the line remains valid JSON.
             std::string many = "[";
             for (int i = 0; i < 17; ++i)
                 many += std::string(i ? "," : "") + "[" + std::to_string(i) + ",0,1.0,1.0]";
             return Edit(t, R"((\{"f":\d+,"t":)\[)", "$1" + many + "],\"x\":[");
         },
         "damaged"},
        {"RealStepLongerThanAStall",
         [](const std::string& t) { return Data(t, [](game::GameReplayData& d) { d.real[0] = 0.4f; }); },
         "step outside the game's limits at frame 0"},
        {"GameStepOverTheClamp",
         [](const std::string& t) {
             return Data(t, [](game::GameReplayData& d) {
                 // Frame 1 gets the longest steps allowed, 0.25 s, and must pass; 0.5 s of game
                 // time at frame 2 must not. The expected reason names frame 2, which pins the
                 // limit from both sides.
                 d.real[1] = d.game[1] = 0.25f;
                 d.game[2] = 0.5f;
             });
         },
         "step outside the game's limits at frame 2"},
        {"AStepThatIsNotTheGames",
         [](const std::string& t) { return Data(t, [](game::GameReplayData& d) { d.game[10] = 0.001f; }); },
         "does not match the game at frame 10"},
        {"FramesCutFromTheEnd",
         [](const std::string& t) {
             return Data(t, [](game::GameReplayData& d) {
                 // Both step lists must keep the same length, and inputs for frames that no longer
                 // exist are dropped from the end. What remains is a consistent replay that stops
                 // 30 frames before the bill.
                 d.real.resize(d.real.size() - 30);
                 d.game.resize(d.real.size());
                 while (!d.inputs.empty() && d.inputs.back().frame >= static_cast<int64_t>(d.real.size()))
                     d.inputs.pop_back();
             });
         },
         "does not end where the replay does"},
        {"FramesAddedAfterTheBill",
         [](const std::string& t) {
             return Data(t, [](game::GameReplayData& d) {
                 // Five more frames after the real end. Playback stops at the frame where the game
                 // ends, so the values of the added steps are never compared; their number alone
                 // gives the replay away.
                 d.real.insert(d.real.end(), 5, d.real.back());
                 d.game.insert(d.game.end(), 5, 0.0f);
             });
         },
         "before the replay does"},
        {"NestedDeep", [](const std::string& t) { return Edit(t, R"(\{"real":\[)", R"({"real":[[[[[[[)"); },
         "damaged: nested too deep"},
        {"ScreenHuge", [](const std::string& t) { return Edit(t, R"("width":\d+)", R"("width":16384)"); },
         "damaged: bad start"},
        {"TextAfterTheEnd", [](const std::string& t) { return t + "{\"f\":1}\n"; },
         "damaged: text after the end"},
    };
}

// The fixture has no state of its own; it only ties the test below to the list of Tamper values.
class Tampered : public testing::TestWithParam<Tamper> {};

TEST_P(Tampered, IsRefusedWithAReason) {
    const std::string& good = GoodGame().text;
    ASSERT_FALSE(good.empty());
    const std::string bad = GetParam().edit(good);
    // Without this check an edit whose pattern no longer matches the format would hand over the
    // good replay, and the failure would look like a fault in the verifier.
    ASSERT_NE(bad, good) << "the edit changed nothing";
    const verify::Outcome o = verify::VerifyGameReplay(bad);
    EXPECT_FALSE(o.ok) << "accepted with " << o.result.score << " / " << o.result.plates;
    EXPECT_FALSE(o.reason.empty());
    // The reason has to fit on one line, even when it reports on a damaged text that contains line
    // breaks.
    EXPECT_EQ(o.reason.find('\n'), std::string::npos);
    if (!GetParam().reason.empty()) {
        EXPECT_NE(o.reason.find(GetParam().reason), std::string::npos) << o.reason;
    }
}

// Each case runs as its own test under its Tamper name, so a failing edit can be seen and run
// alone.
INSTANTIATE_TEST_SUITE_P(Replays, Tampered, testing::ValuesIn(Tampers()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
