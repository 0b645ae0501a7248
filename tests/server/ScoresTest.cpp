#include "tests/server/ServerFixture.h"

namespace test {
namespace {

// The stand-in worker's "replay" for a bill; `game` makes each one a different game.
std::string Game(int64_t score, int64_t plates, int game, const std::string& extra = {}) {
    // Game(900, 50, 1) gives "score=900 plates=50 game=1", and an extra of "died" adds " died" at
    // the end. The same arguments give the same text, which the service takes for the same replay.
    return "score=" + std::to_string(score) + " plates=" + std::to_string(plates) +
           " game=" + std::to_string(game) + (extra.empty() ? "" : " " + extra);
}

Json Report(const std::string& replay) {
    return Json{{"replay", replay}};
}

TEST_F(ServerTest, AVerifiedGameGoesOnBothBoardsAndABestIsNeverLowered) {
    Start();
    const Player p = NewPlayer();
    Reply r = Call("POST", "/v1/scores", p.token, Report(Game(900, 50, 1)));
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["score"], 900);
    EXPECT_EQ(r.body["plates"], 50);
    EXPECT_EQ(r.body["ranks"], (Json{{"leaderboard_score", 1}, {"leaderboard_sushi_eaten", 1}}));
    // A lower score with more plates: each board keeps its own best.
    r = Call("POST", "/v1/scores", p.token, Report(Game(400, 70, 2)));
    ASSERT_EQ(r.status, 200);
    const Reply score = Call("GET", "/v1/boards/leaderboard_score");
    // Two games, one entry: a board holds one row for an account, its best.
    ASSERT_EQ(score.body["entries"].size(), 1u);
    EXPECT_EQ(score.body["entries"][0]["value"], 900);
    EXPECT_EQ(score.body["entries"][0]["account"], p.id);
    EXPECT_EQ(score.body["entries"][0]["name"], p.name);
    EXPECT_EQ(score.body["entries"][0]["rank"], 1);
    // The fixture's clock, handed to the service in Start, stands still, so the time can be
    // compared exactly.
    EXPECT_EQ(score.body["entries"][0]["at"], now.load());
    EXPECT_EQ(Call("GET", "/v1/boards/leaderboard_sushi_eaten").body["entries"][0]["value"], 70);
}

TEST_F(ServerTest, AReplayCountsOnceForTheAccountThatSentItFirst) {
    Start();
    const Player a = NewPlayer();
    const Player b = NewPlayer();
    ASSERT_EQ(Call("POST", "/v1/scores", a.token, Report(Game(500, 10, 1))).status, 200);
    EXPECT_EQ(Call("POST", "/v1/scores", a.token, Report(Game(500, 10, 1))).status, 409);
    EXPECT_EQ(Call("POST", "/v1/scores", b.token, Report(Game(500, 10, 1))).status, 409);
    const Reply board = Call("GET", "/v1/boards/leaderboard_score");
    EXPECT_EQ(board.body["total"], 1);
    // The refused copy left no trace: b has no place on the board.
    EXPECT_EQ(Call("GET", "/v1/boards/leaderboard_score/me", b.token).status, 404);
}

TEST_F(ServerTest, AReplayThatDoesNotVerifyIsRefusedWithItsReason) {
    server::ServiceOptions o = Defaults();
    o.verify.timeoutMs = 500;
    // With a single worker, the good game at the end cannot be verified by a second one that never
    // crashed or hung.
    o.verify.workers = 1;
    Start(o);
    const Player p = NewPlayer();
    const struct {
        const char* what;
        std::string replay;
        std::string reason;  // empty: any
    } cases[] = {
        {"refused", "reject=another-build score=99999", "another-build"},
        {"crashes the worker", "crash", ""},
        {"hangs the worker", "hang", ""},
        {"answered with nonsense", "garbage score=5", ""},
    };
    for (const auto& c : cases) {
        const Reply r = Call("POST", "/v1/scores", p.token, Report(c.replay));
        EXPECT_EQ(r.status, 422) << c.what;
        if (!c.reason.empty()) {
            // The worker's reason reaches the client word for word as the error.
            EXPECT_EQ(r.body["error"], c.reason) << c.what;
        }
    }
    EXPECT_EQ(Call("GET", "/v1/boards/leaderboard_score").body["total"], 0);
    // The worker was started again each time, and the next game verifies.
    EXPECT_EQ(Call("POST", "/v1/scores", p.token, Report(Game(10, 1, 1))).status, 200);
    // A refused replay was not kept: once it is mended and verifies, it counts.
    EXPECT_EQ(Call("GET", "/v1/boards/leaderboard_score").body["total"], 1);
}

TEST_F(ServerTest, AGameEndedByADeathRaisesNoBest) {
    Start();
    const Player p = NewPlayer();
    const Reply r = Call("POST", "/v1/scores", p.token, Report(Game(5000, 200, 1, "died")));
    ASSERT_EQ(r.status, 200);
    // The game is accepted but earns no rank; the 409 below shows that its replay still counts as
    // seen.
    EXPECT_EQ(r.body["ranks"], Json::object());
    EXPECT_EQ(Call("GET", "/v1/boards/leaderboard_score").body["total"], 0);
    EXPECT_EQ(Call("POST", "/v1/scores", p.token, Report(Game(5000, 200, 1, "died"))).status, 409);
}

TEST_F(ServerTest, AFullVerificationQueueAnswersBusyWithRetryAfter) {
    server::ServiceOptions o = Defaults();
    o.verify.workers = 1;
    o.verify.queueLimit = 1;
    Start(o);
    const Player p = NewPlayer();
    constexpr int kReports = 6;
    std::vector<Reply> replies(kReports);
    Concurrently(kReports, [&](int i) {
        // Each i makes a different game, so no report is refused as a repeat.
        replies[i] = Call("POST", "/v1/scores", p.token, Report(Game(100 + i, 1, i, "sleep=400")));
    });
    int busy = 0;
    for (const Reply& r : replies) {
        if (r.status == 503) {
            ++busy;
            EXPECT_FALSE(r.retryAfter.empty());
        } else {
            EXPECT_EQ(r.status, 200);
        }
    }
    // When all six overlap, one is being verified and one waits, so four are refused. How far the
    // threads overlap is not certain, hence a range from 1 to 5.
    EXPECT_GE(busy, 1);
    EXPECT_LE(busy, kReports - 1);  // at least the first got through
}

TEST_F(ServerTest, ConcurrentReportsNeverLowerABest) {
    server::ServiceOptions o = Defaults();
    o.verify.workers = 4;
    Start(o);
    const Player p = NewPlayer();
    constexpr int kReports = 16;
    std::vector<Reply> replies(kReports);
    Concurrently(kReports, [&](int i) {
        // The values go up and down with i, so reports that land late carry lower ones.
        replies[i] = Call("POST", "/v1/scores", p.token, Report(Game((i * 379) % 1000, i, i)));
    });
    for (const Reply& r : replies) EXPECT_EQ(r.status, 200) << r.body.dump();
    int64_t best = 0;
    // The same formula as in the reports: i = 13 gives 4927, so 927, the highest of the sixteen,
    // while the last, i = 15, gives only 685.
    for (int i = 0; i < kReports; ++i) best = std::max<int64_t>(best, (i * 379) % 1000);
    const Reply all = Call("GET", "/v1/boards/leaderboard_score");
    EXPECT_EQ(all.body["total"], 1);
    EXPECT_EQ(all.body["entries"][0]["value"], best);
    // The clock does not move during the test, so the week's best and the best of all time are the
    // same.
    EXPECT_EQ(Call("GET", "/v1/boards/leaderboard_score?period=week").body["entries"][0]["value"], best);
    // Plates equal i, so this best is 15 and comes from another report than the best score.
    EXPECT_EQ(Call("GET", "/v1/boards/leaderboard_sushi_eaten").body["entries"][0]["value"], kReports - 1);
}

TEST_F(ServerTest, WithoutVerifiersReportsAreUnavailableNotLost) {
    server::ServiceOptions o = Defaults();
    o.verify.command = {"/nonexistent/verifier"};
    Start(o);
    const Player p = NewPlayer();
    const Reply r = Call("POST", "/v1/scores", p.token, Report(Game(10, 1, 1)));
    // 503 and not 422: the replay was not judged, so the client is told to try again later.
    EXPECT_EQ(r.status, 503);
    EXPECT_FALSE(r.retryAfter.empty());
    // Not kept as seen: the same game may be reported again once verifiers run.
    EXPECT_EQ(Call("POST", "/v1/scores", p.token, Report(Game(10, 1, 1))).status, 503);
}

}  // namespace
}  // namespace test
