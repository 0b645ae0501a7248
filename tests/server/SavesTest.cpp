/*
 * Checks that a saved game changes only when the writer names the version now stored, called base
 * in the request, with 0 for a game not stored yet. A match stores the data and adds one to the
 * version; a mismatch answers 409 with the stored version and data. The tests try this rule one
 * write at a time, from many threads and with bad bodies, then read the game back to see what was
 * kept.
 */
#include "server/Crypto.h"
#include "tests/server/ServerFixture.h"

namespace test {
namespace {

Json SaveBody(int64_t base, const std::string& text) {
    return Json{{"base", base}, {"data", server::Base64Encode(text)}};
}

TEST_F(ServerTest, SavedGameVersionsMoveOnlyFromTheStoredOne) {
    Start();
    const Player p = NewPlayer();
    EXPECT_EQ(Call("GET", "/v1/saves/SavedGame", p.token).status, 404);
    Reply r = Call("PUT", "/v1/saves/SavedGame", p.token, SaveBody(0, p.id + ";900;50"));
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["version"], 1);
    r = Call("PUT", "/v1/saves/SavedGame", p.token, SaveBody(1, p.id + ";1200;50"));
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["version"], 2);
    // A device that last saw version 1 gets the stored one back to merge.
    r = Call("PUT", "/v1/saves/SavedGame", p.token, SaveBody(1, p.id + ";100;60"));
    ASSERT_EQ(r.status, 409);
    EXPECT_EQ(r.body["version"], 2);
    EXPECT_EQ(server::Base64Decode(r.body["data"].get<std::string>()), p.id + ";1200;50");
    // Base 0 on a stored game is a conflict too, not an overwrite.
    EXPECT_EQ(Call("PUT", "/v1/saves/SavedGame", p.token, SaveBody(0, ";0;0")).status, 409);
    // Two refused writes later the version is still 2: a conflict does not count it up.
    r = Call("GET", "/v1/saves/SavedGame", p.token);
    EXPECT_EQ(r.body["version"], 2);
    EXPECT_EQ(server::Base64Decode(r.body["data"].get<std::string>()), p.id + ";1200;50");
    // Zero bytes is a saved game too.
    EXPECT_EQ(Call("PUT", "/v1/saves/Other", p.token, SaveBody(0, "")).status, 200);
    EXPECT_EQ(Call("GET", "/v1/saves/Other", p.token).body["data"], "");
}

TEST_F(ServerTest, ConcurrentSavesOfOneAccountResolveByVersion) {
    Start();
    const Player p = NewPlayer();
    ASSERT_EQ(Call("PUT", "/v1/saves/SavedGame", p.token, SaveBody(0, ";0;0")).status, 200);
    // Fewer than the 16 server threads of Defaults, so all the writes can be in progress at once.
    constexpr int kDevices = 12;
    std::vector<int> status(kDevices);
    Concurrently(kDevices, [&](int i) {
        // Each thread writes only its own element, and Concurrently joins them all before the
        // vector is read, so no lock is needed.
        status[i] =
            Call("PUT", "/v1/saves/SavedGame", p.token, SaveBody(1, ";" + std::to_string(i) + ";0")).status;
    });
    EXPECT_EQ(std::count(status.begin(), status.end(), 200), 1);
    EXPECT_EQ(std::count(status.begin(), status.end(), 409), kDevices - 1);
    const Reply r = Call("GET", "/v1/saves/SavedGame", p.token);
    EXPECT_EQ(r.body["version"], 2);
    // The index of the only 200 is the device whose text must be stored: if status[7] is 200, the
    // game reads ";7;0".
    const int winner = static_cast<int>(std::find(status.begin(), status.end(), 200) - status.begin());
    EXPECT_EQ(server::Base64Decode(r.body["data"].get<std::string>()), ";" + std::to_string(winner) + ";0");
}

TEST_F(ServerTest, BadSaveWritesChangeNothing) {
    Start();
    const Player p = NewPlayer();
    ASSERT_EQ(Call("PUT", "/v1/saves/SavedGame", p.token, SaveBody(0, "kept")).status, 200);
    // Where a row has a valid base it is 1, the stored version, so the refusal comes from the
    // fault the row names and not from a conflict.
    const struct {
        const char* what;
        std::string body;
        int status;
    } cases[] = {
        {"not base64", R"({"base":1,"data":"!!!!"})", 400},
        {"base64 with a space", R"({"base":1,"data":"a2Vw dA=="})", 400},
        {"base64 without padding", R"({"base":1,"data":"a2VwdA"})", 400},
        {"no base", R"({"data":"a2VwdA=="})", 400},
        {"negative base", R"({"base":-1,"data":"a2VwdA=="})", 400},
        {"base as text", R"({"base":"1","data":"a2VwdA=="})", 400},
        {"huge base", R"({"base":99999999999999999999999,"data":"a2VwdA=="})", 400},
        {"data not text", R"({"base":1,"data":[1,2]})", 400},
        {"not an object", R"([1])", 400},
        {"malformed", R"({"base":1,)", 400},
        {"too large", SaveBody(1, std::string(65 * 1024, 'x')).dump(), 413},
    };
    // c.body is a string, so Call sends it as it stands and malformed JSON reaches the server
    // unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(Call("PUT", "/v1/saves/SavedGame", p.token, c.body).status, c.status) << c.what;
    const Reply r = Call("GET", "/v1/saves/SavedGame", p.token);
    EXPECT_EQ(r.body["version"], 1);
    EXPECT_EQ(r.body["data"], server::Base64Encode("kept"));
}

TEST_F(ServerTest, AnAccountKeepsAFewSavedGamesNotAnyNumber) {
    Start();
    const Player p = NewPlayer();
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(Call("PUT", "/v1/saves/Save" + std::to_string(i), p.token, SaveBody(0, "x")).status, 200);
    // The limit counts names: a ninth is refused and not stored, while Save3, already among the
    // eight, still takes a new version.
    EXPECT_EQ(Call("PUT", "/v1/saves/OneTooMany", p.token, SaveBody(0, "x")).status, 422);
    EXPECT_EQ(Call("GET", "/v1/saves/OneTooMany", p.token).status, 404);
    EXPECT_EQ(Call("PUT", "/v1/saves/Save3", p.token, SaveBody(1, "y")).status, 200);  // old ones still move
}

}  // namespace
}  // namespace test
