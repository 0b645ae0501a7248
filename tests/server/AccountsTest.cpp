/*
 * Runs a server on the loopback address and checks how accounts are made, how callers prove who
 * they are and which names are accepted. Tests call Start(), make players with NewPlayer() and
 * send requests through Call(); where the Authorization header itself is in question they build
 * the request with httplib directly. The tests of refusals also read the account back, so a
 * refused request must leave the stored data alone as well as answer with the right status.
 */
#include <filesystem>
#include <fstream>
#include <regex>

#include "server/Crypto.h"
#include "tests/server/ServerFixture.h"
#include "tests/support/CaseName.h"

namespace test {
namespace {

TEST_F(ServerTest, NewAccountGetsATokenOnceAndAGuestName) {
    Start();
    const Reply r = Call("POST", "/v1/accounts", std::string(), std::string());
    ASSERT_EQ(r.status, 201);
    const std::string token = r.body["token"];
    // 64 lower-case hex digits stand for 32 bytes.
    EXPECT_TRUE(std::regex_match(token, std::regex("[0-9a-f]{64}")));
    EXPECT_TRUE(std::regex_match(r.body["name"].get<std::string>(), std::regex("Guest [0-9]{4}")));
    const Reply me = Call("GET", "/v1/me", token);
    ASSERT_EQ(me.status, 200);
    EXPECT_EQ(me.body["account"], r.body["account"]);
    EXPECT_EQ(me.body["name"], r.body["name"]);
    // The token is given in the reply that creates the account and not repeated here, so a client
    // has to keep it.
    EXPECT_FALSE(me.body.contains("token"));
    EXPECT_NE(NewPlayer().id, r.body["account"]);
}

TEST_F(ServerTest, OnlyTheTokensDigestIsStored) {
    if (database.postgres()) GTEST_SKIP() << "reads the SQLite file; the schema is the same on both";
    Start();
    const Player p = NewPlayer();
    // Stop() lets the serving thread end, join() waits for it, and then the service is destroyed.
    // The files are read after that, so no write is still under way.
    service->Stop();
    thread.join();
    service.reset();
    // Whatever file lies directly in the directory is read, so a journal that SQLite keeps beside
    // the database would be searched too.
    std::string all;
    for (const auto& f : std::filesystem::directory_iterator(dir.path())) {
        std::ifstream in(f.path(), std::ios::binary);
        all += std::string(std::istreambuf_iterator<char>(in), {});
    }
    // In an empty string the token would be missing as well, and the next check would prove
    // nothing. Finding the digest afterwards shows that the right data was searched.
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.find(p.token), std::string::npos);
    EXPECT_NE(all.find(server::Sha256(p.token)), std::string::npos);
}

struct AuthCase {
    const char* what;
    std::string header;  // empty: none sent
};

TEST_F(ServerTest, EveryCallButHealthAndBoardsNeedsAValidToken) {
    Start();
    const Player p = NewPlayer();
    // Eight headers against six calls make 48 requests. The forged token has the right length and
    // digits but belongs to nobody; dropping the first digit of a real one leaves 63.
    const std::vector<AuthCase> cases = {
        {"no header", ""},
        {"no token", "Bearer "},
        {"another scheme", "Basic " + p.token},
        {"forged", "Bearer " + std::string(64, 'a')},
        {"one digit short", "Bearer " + p.token.substr(1)},
        {"upper case", "Bearer " + std::string(64, 'A')},
        {"quote and SQL", "Bearer ' OR 1=1 --" + std::string(50, 'a')},
        {"token twice", "Bearer " + p.token + p.token},
    };
    const std::vector<std::pair<std::string, std::string>> calls = {
        {"GET", "/v1/me"},
        {"PUT", "/v1/me"},
        {"GET", "/v1/saves/SavedGame"},
        {"PUT", "/v1/saves/SavedGame"},
        {"POST", "/v1/scores"},
        {"GET", "/v1/boards/leaderboard_score/me"},
    };
    for (const AuthCase& c : cases) {
        for (const auto& [method, path] : calls) {
            httplib::Client client("127.0.0.1", port);
            httplib::Headers h;
            if (!c.header.empty()) h.emplace("Authorization", c.header);
            // The bodies are well formed, so the 401 cannot be put down to them. One PUT body
            // serves both targets: name is for the profile, base and data are for the save.
            auto r = method == "GET" ? client.Get(path, h)
                     : method == "PUT"
                         ? client.Put(path, h, R"({"name":"x","base":0,"data":""})", "application/json")
                         : client.Post(path, h, R"({"replay":"score=1"})", "application/json");
            ASSERT_TRUE(r) << c.what;
            EXPECT_EQ(r->status, 401) << c.what << ": " << method << " " << path;
            // Parsing with exceptions off turns a body that is not JSON into a discarded value,
            // which contains nothing, so the check fails instead of throwing.
            EXPECT_TRUE(Json::parse(r->body, nullptr, false).contains("error"));
        }
    }
    EXPECT_EQ(Call("GET", "/v1/health").status, 200);
    EXPECT_EQ(Call("GET", "/v1/boards/leaderboard_score").status, 200);
    EXPECT_EQ(Call("GET", "/v1/me", p.token).body["name"], p.name);  // nothing changed
    httplib::Client client("127.0.0.1", port);
    auto lower = client.Get("/v1/me", {{"Authorization", "bearer " + p.token}});
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->status, 200);  // the scheme's name in any case
}

TEST_F(ServerTest, AnotherAccountsDataIsForbidden) {
    Start();
    const Player a = NewPlayer();
    const Player b = NewPlayer();
    // A first save is written on base 0 and becomes version 1, which the end of this test relies
    // on.
    ASSERT_EQ(Call("PUT", "/v1/saves/SavedGame", a.token, Json{{"base", 0}, {"data", "QTsxOzI="}}).status,
              200);
    EXPECT_EQ(Call("GET", "/v1/accounts/" + a.id + "/saves/SavedGame", b.token).status, 403);
    // Base 1 is the version the save now has, so the refusal is about the account and not about a
    // stale base.
    EXPECT_EQ(Call("PUT", "/v1/accounts/" + a.id + "/saves/SavedGame", b.token,
                   Json{{"base", 1}, {"data", "Qjs5OTk7OTk="}})
                  .status,
              403);
    EXPECT_EQ(Call("PUT", "/v1/accounts/" + a.id, b.token, Json{{"name", "Mallory"}}).status, 403);
    EXPECT_EQ(Call("GET", "/v1/accounts/" + a.id, b.token).status, 403);
    // b's own name for the save is its own, empty, one.
    EXPECT_EQ(Call("GET", "/v1/saves/SavedGame", b.token).status, 404);
    // The same path with the owner's token works, so the 403 above depends on who asks. Data and
    // version show that the refused PUT changed nothing.
    const Reply own = Call("GET", "/v1/accounts/" + a.id + "/saves/SavedGame", a.token);
    EXPECT_EQ(own.status, 200);
    EXPECT_EQ(own.body["data"], "QTsxOzI=");
    EXPECT_EQ(own.body["version"], 1);
    EXPECT_EQ(Call("GET", "/v1/me", a.token).body["name"], a.name);
}

struct NameCase {
    const char* what;
    std::string name;
    bool ok;
};

// Joins the server fixture with a NameCase parameter, as TEST_P needs both.
class NameTest : public ServerTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NameTest, NamesArePrintableInAnyScript) {
    Start();
    const Player p = NewPlayer();
    const NameCase& c = GetParam();
    const Reply r = Call("PUT", "/v1/me", p.token,
                         Json{{"name", c.name}}.dump(-1, ' ', false, Json::error_handler_t::ignore));
    EXPECT_EQ(r.status, c.ok ? 200 : 400);
    // An accepted name comes back byte for byte; after a refusal the guest name is still there.
    EXPECT_EQ(Call("GET", "/v1/me", p.token).body["name"], c.ok ? c.name : p.name);
}

// Length is counted in characters: twenty kana are 60 bytes and pass, 21 Latin letters are 21
// bytes and fail. The NUL case gives its length, or the string would end after the first letter.
// The byte order mark is a literal of its own, because an a right after \xbf would be read as
// another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Names, NameTest,
    ::testing::Values(NameCase{"latin", "Hana", true}, NameCase{"japanese", "寿司の達人", true},
                      NameCase{"arabic", "سوشي", true}, NameCase{"emoji", "🍣🍣🍣", true},
                      NameCase{"twenty characters", "ああああああああああああああああああああ", true},
                      NameCase{"quote and SQL", "Bob'); DROP TABLE--", true},
                      NameCase{"inner space", "Sushi Fan", true}, NameCase{"empty", "", false},
                      NameCase{"twenty one", std::string(21, 'x'), false},
                      NameCase{"only spaces", "   ", false}, NameCase{"tab", "a\tb", false},
                      NameCase{"newline", "a\nb", false}, NameCase{"nul", std::string("a\0b", 3), false},
                      NameCase{"delete", "a\x7f", false}, NameCase{"c1 control", "a\xc2\x85", false},
                      NameCase{"zero width space", "a\xe2\x80\x8b", false},
                      NameCase{"right to left override", "a\xe2\x80\xae", false},
                      NameCase{"byte order mark",
                               "\xef\xbb\xbf"
                               "a",
                               false},
                      NameCase{"line separator", "a\xe2\x80\xa8", false},
                      NameCase{"tag character", "a\xf3\xa0\x80\x81", false}),
    [](const auto& info) { return CaseName(info.param.what); });

TEST_F(ServerTest, NameThatIsNotTextIsRefused) {
    Start();
    const Player p = NewPlayer();
    // Written by hand because the first three are not valid UTF-8, which dump() would not pass on.
    // The others are sound JSON of the wrong shape: a number as name, a wrong key, an array.
    for (const std::string& body :
         {std::string("{\"name\":\"a\xff\"}"), std::string("{\"name\":\"\xc0\xaf\"}"),
          std::string("{\"name\":\"\xed\xa0\x80\"}"), std::string(R"({"name":42})"),
          std::string(R"({"nom":"x"})"), std::string(R"(["name","x"])")}) {
        EXPECT_EQ(Call("PUT", "/v1/me", p.token, body).status, 400) << body;
    }
    EXPECT_EQ(Call("GET", "/v1/me", p.token).body["name"], p.name);
}

}  // namespace
}  // namespace test
