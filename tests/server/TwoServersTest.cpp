/*
 * Runs two servers side by side and sends one player's saves and scores to both at once. Each
 * client's status lands in its own slot, and the totals are judged after all have finished. Both
 * servers are then asked for the board and the save, and must give the same answers.
 */
#include "server/Crypto.h"
#include "tests/server/ServerFixture.h"

namespace test {
namespace {

// Requests go to either server, turn by turn; what one acknowledged the other sees.
class TwoServersTest : public ServerTest {
  protected:
    // An even `which` goes to the fixture's own server, an odd one to `other`, which must have
    // been set by then.
    Reply CallOn(int which, const std::string& method, const std::string& path, const std::string& token,
                 const Json& body) {
        const int mine = port;
        if (which % 2) port = other;
        Reply r = Call(method, path, token, body);
        port = mine;
        return r;
    }
    int other = 0;
};

TEST_F(TwoServersTest, SavesRaceByVersionAndBestsAreNeverLoweredAcrossServers) {
    Start();
    other = StartAnother();
    const Player p = NewPlayer();
    // Leaves the save at version 1, the base that all the racing clients name.
    ASSERT_EQ(CallOn(1, "PUT", "/v1/saves/SavedGame", p.token, Json{{"base", 0}, {"data", "eA=="}}).status,
              200);
    constexpr int kClients = 12;
    std::vector<int> saves(kClients);
    std::vector<int> reports(kClients);
    Concurrently(kClients, [&](int i) {
        saves[i] = CallOn(i, "PUT", "/v1/saves/SavedGame", p.token,
                          Json{{"base", 1}, {"data", server::Base64Encode(std::to_string(i))}})
                       .status;
        // The scores don't rise with i: 0, 379, 758, 137, 516, 895 and so on, so late reports are
        // often lower than the best.
        const std::string game =
            "score=" + std::to_string((i * 379) % 1000) + " plates=1 game=" + std::to_string(i);
        // i + 1 sends a client's report to the server that did not take its save.
        reports[i] = CallOn(i + 1, "POST", "/v1/scores", p.token, Json{{"replay", game}}).status;
    });
    EXPECT_EQ(std::count(saves.begin(), saves.end(), 200), 1);
    EXPECT_EQ(std::count(saves.begin(), saves.end(), 409), kClients - 1);
    // A report below the best is still answered with 200; only the board ignores it.
    EXPECT_EQ(std::count(reports.begin(), reports.end(), 200), kClients);
    int64_t best = 0;
    // 895, from i = 5.
    for (int i = 0; i < kClients; ++i) best = std::max<int64_t>(best, (i * 379) % 1000);
    for (int which = 0; which < 2; ++which) {
        const Reply board = CallOn(which, "GET", "/v1/boards/leaderboard_score", "", Json());
        EXPECT_EQ(board.body["total"], 1);
        EXPECT_EQ(board.body["entries"][0]["value"], best);
        EXPECT_EQ(CallOn(which, "GET", "/v1/saves/SavedGame", p.token, Json()).body["version"], 2);
    }
}

}  // namespace
}  // namespace test
