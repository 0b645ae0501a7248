/*
 * Posts made-up scores to a running server and checks the leaderboards it answers with: order,
 * paging, the window around the caller, the weekly board and bad queries. Play() sends a replay
 * text, while Accounts() and Ranks() pull one column out of a reply so that it can be compared as
 * a list. Time is the fixture's now, which the tests move by hand between plays, so ties and week
 * ends fall on exact seconds.
 */
#include "tests/server/ServerFixture.h"
#include "tests/support/CaseName.h"

namespace test {
namespace {

class BoardsTest : public ServerTest {
  protected:
    // The game number rises with each call, so two replays differ even with equal score and
    // plates; the first of a test might read score=300 plates=1 game=1. A failed ASSERT leaves
    // just this helper, and the test goes on.
    void Play(const Player& p, int64_t score, int64_t plates) {
        const std::string replay = "score=" + std::to_string(score) + " plates=" + std::to_string(plates) +
                                   " game=" + std::to_string(++_games);
        ASSERT_EQ(Call("POST", "/v1/scores", p.token, Json{{"replay", replay}}).status, 200);
    }
    // The reply must hold entries: on a const body the subscript cannot add a missing key. The
    // server's order is kept.
    static std::vector<std::string> Accounts(const Reply& r) {
        std::vector<std::string> out;
        for (const auto& e : r.body["entries"]) out.push_back(e["account"]);
        return out;
    }
    static std::vector<int64_t> Ranks(const Reply& r) {
        std::vector<int64_t> out;
        for (const auto& e : r.body["entries"]) out.push_back(e["rank"]);
        return out;
    }

  private:
    int _games = 0;
};

TEST_F(BoardsTest, OrderIsValueThenEarlierThenAccount) {
    Start();
    std::vector<Player> p;
    for (int i = 0; i < 5; ++i) p.push_back(NewPlayer());
    // With t as the starting time, p[0] has 300 at t, p[1] 500 and p[2] 300 at t + 10, p[3] 300
    // and p[4] 500 at t + 20. That gives the order 1, 4, 0, 2, 3.
    Play(p[0], 300, 1);
    now += 10;
    Play(p[1], 500, 1);
    Play(p[2], 300, 1);  // ties p[0], later
    now += 10;
    Play(p[3], 300, 1);
    Play(p[4], 500, 1);  // ties p[1], later
    const Reply r = Call("GET", "/v1/boards/leaderboard_score");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(Accounts(r), (std::vector<std::string>{p[1].id, p[4].id, p[0].id, p[2].id, p[3].id}));
    EXPECT_EQ(Ranks(r), (std::vector<int64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(r.body["total"], 5);
    // Ranks count from the top of the board, not of the page: skipping two entries gives ranks 3
    // and 4, and total stays at 5.
    const Reply page = Call("GET", "/v1/boards/leaderboard_score?limit=2&offset=2");
    EXPECT_EQ(Accounts(page), (std::vector<std::string>{p[0].id, p[2].id}));
    EXPECT_EQ(Ranks(page), (std::vector<int64_t>{3, 4}));
    EXPECT_EQ(page.body["total"], 5);
    // An offset equal to the total, or far past it, gives an empty page.
    EXPECT_TRUE(Call("GET", "/v1/boards/leaderboard_score?offset=5").body["entries"].empty());
    EXPECT_TRUE(Call("GET", "/v1/boards/leaderboard_score?offset=1000000000").body["entries"].empty());
    // Same value reached at the same second: the account decides.
    const Player q = NewPlayer();
    const Player s = NewPlayer();
    // Time is not moved between these two plays. Both players score below the first five, so
    // offset 5 leaves exactly them, and min and max put their ids in the expected order.
    Play(q, 100, 1);
    Play(s, 100, 1);
    const Reply tail = Call("GET", "/v1/boards/leaderboard_score?offset=5");
    EXPECT_EQ(Accounts(tail), (std::vector<std::string>{std::min(q.id, s.id), std::max(q.id, s.id)}));
}

TEST_F(BoardsTest, AroundMeCentresOnTheCallerWithItsRank) {
    Start();
    std::vector<Player> p;
    // Scores fall from 1000 to 200 while plates rise from 0 to 8, so the two boards run in
    // opposite directions.
    for (int i = 0; i < 9; ++i) {
        p.push_back(NewPlayer());
        Play(p.back(), 1000 - i * 100, i);  // p[i] has rank i + 1
    }
    Reply r = Call("GET", "/v1/boards/leaderboard_score/me?limit=3", p[4].token);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["rank"], 5);
    EXPECT_EQ(r.body["total"], 9);
    EXPECT_EQ(Accounts(r), (std::vector<std::string>{p[3].id, p[4].id, p[5].id}));
    EXPECT_EQ(Ranks(r), (std::vector<int64_t>{4, 5, 6}));
    // At the top and at the bottom the window slides to stay full.
    r = Call("GET", "/v1/boards/leaderboard_score/me?limit=4", p[0].token);
    // Rank 1 has nobody above it, so the window takes three from below; rank 9 takes three from
    // above.
    EXPECT_EQ(Ranks(r), (std::vector<int64_t>{1, 2, 3, 4}));
    r = Call("GET", "/v1/boards/leaderboard_score/me?limit=4", p[8].token);
    EXPECT_EQ(Ranks(r), (std::vector<int64_t>{6, 7, 8, 9}));
    // The limit exceeds the nine players, so the whole board comes back. By plates p[i] has rank 9
    // - i, hence 7 for p[2].
    r = Call("GET", "/v1/boards/leaderboard_sushi_eaten/me?limit=100", p[2].token);
    EXPECT_EQ(r.body["entries"].size(), 9u);
    EXPECT_EQ(r.body["rank"], 7);  // plates: p[8] has most
    // A player without a score has no rank to centre on.
    EXPECT_EQ(Call("GET", "/v1/boards/leaderboard_score/me", NewPlayer().token).status, 404);
}

TEST_F(BoardsTest, TheWeeksBoardHoldsThisWeeksBestsInUtc) {
    Start();
    const Player a = NewPlayer();
    const Player b = NewPlayer();
    // The large number is the start of Friday 1 January 2027 in UTC; two days lead to Sunday and
    // 86399 seconds to its end. This week began in the old year, so a week cut at New Year would
    // show up as well.
    now = 1798761600 + 2 * 86400 + 86399;  // Sunday 3 January 2027 23:59:59, the last second of an ISO week
    Play(a, 900, 10);
    now += 1;  // Monday: a new week
    Play(a, 300, 5);
    Play(b, 500, 5);
    // The 900 belongs to the week just ended, so here a counts with 300 and comes after b's 500.
    // Over all time a still leads.
    Reply week = Call("GET", "/v1/boards/leaderboard_score?period=week");
    EXPECT_EQ(Accounts(week), (std::vector<std::string>{b.id, a.id}));
    EXPECT_EQ(week.body["entries"][1]["value"], 300);  // below its all-time best
    Reply all = Call("GET", "/v1/boards/leaderboard_score?period=all");
    EXPECT_EQ(Accounts(all), (std::vector<std::string>{a.id, b.id}));
    EXPECT_EQ(all.body["entries"][0]["value"], 900);
    EXPECT_EQ(Call("GET", "/v1/boards/leaderboard_score/me?period=week", a.token).body["rank"], 2);
    // Seven days on it is Monday again, and nobody has played in that week.
    now += 7 * 86400;
    EXPECT_EQ(Call("GET", "/v1/boards/leaderboard_score?period=week").body["total"], 0);
}

TEST_F(BoardsTest, BadBoardQueriesAreRefused) {
    Start();
    const Player p = NewPlayer();
    Play(p, 10, 1);
    // An unknown board is a 404, a bad parameter a 400. Some numbers are picked to wrap:
    // 18446744073709551616 is 2^64 and would become 0 in 64 bits, 4294967297 is 2^32 + 1 and would
    // become a valid limit of 1 in 32 bits. 101 is one more than the limit of 100 used above.
    const struct {
        const char* what;
        std::string query;
        int status;
    } cases[] = {
        {"unknown board", "/v1/boards/nope", 404},
        {"board with a quote", "/v1/boards/leaderboard_score%27%20OR%20%271%27=%271", 404},
        {"board with SQL", "/v1/boards/x%3B%20DROP%20TABLE%20entries", 404},
        {"board with a dot path", "/v1/boards/..%2F..%2Fetc%2Fpasswd", 404},
        {"board with a NUL", "/v1/boards/leaderboard_score%00", 404},
        {"board not UTF-8", "/v1/boards/%FF%FE", 404},
        {"period", "/v1/boards/leaderboard_score?period=month", 400},
        {"limit zero", "/v1/boards/leaderboard_score?limit=0", 400},
        {"limit over", "/v1/boards/leaderboard_score?limit=101", 400},
        {"limit negative", "/v1/boards/leaderboard_score?limit=-1", 400},
        {"limit huge", "/v1/boards/leaderboard_score?limit=99999999999999999999999999", 400},
        {"limit text", "/v1/boards/leaderboard_score?limit=ten", 400},
        {"offset negative", "/v1/boards/leaderboard_score?offset=-5", 400},
        {"offset huge", "/v1/boards/leaderboard_score?offset=18446744073709551616", 400},
        {"around me, huge limit", "/v1/boards/leaderboard_score/me?limit=4294967297", 400},
    };
    for (const auto& c : cases) {
        // The token goes along each time, so the query around the caller is refused for its limit
        // and not with a 401.
        const Reply r = Call("GET", c.query, p.token);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_TRUE(r.body.contains("error")) << c.what;
    }
    EXPECT_EQ(Call("GET", "/v1/boards/leaderboard_score").body["total"], 1);
}

}  // namespace
}  // namespace test
