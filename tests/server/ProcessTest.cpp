/*
 * Runs the built server as a child process and talks to it over HTTP, so that start-up, signals,
 * kills and a file size limit are tested for real. Launch forks the server and learns its port
 * from the first line it prints; Post and NewToken use that port, and Stop ends the process and
 * reaps it. A test may launch several times on one data folder to check what outlives the process.
 * The port can differ after each launch, so a client must be built after the Launch it is meant
 * for.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <regex>

#include "server/Crypto.h"
#include "tests/server/ServerFixture.h"

namespace test {
namespace {

// The program itself, as the README starts it: its own port, its own data folder, the real
// verification workers.
class ServerProcess : public ::testing::Test {
  protected:
    // `fileLimit` > 0: no file the server writes may grow past it, as on a disk that is full.
    void Launch(long fileLimit = 0) {
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        pid = ::fork();
        if (pid == 0) {
            // Done between fork and exec, in the child alone: an ignored signal and a resource
            // limit both survive execl, so the server runs under them and the test process does
            // not.
            if (fileLimit > 0) {
                ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails instead of killing
                const rlimit limit{static_cast<rlim_t>(fileLimit), static_cast<rlim_t>(fileLimit)};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            ::dup2(out[1], STDOUT_FILENO);
            ::execl(SUSHI_SERVER_EXE, SUSHI_SERVER_EXE, "--listen", "127.0.0.1:0", "--data-dir",
                    (dir / "data").c_str(), "--verify-workers", "2", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // The parent has closed its write end, so a server that exits before printing gives end of
        // file here rather than a wait without end.
        FILE* lines = ::fdopen(out[0], "r");
        char line[512] = {};
        const bool read = std::fgets(line, sizeof line, lines) != nullptr;
        std::fclose(lines);
        ASSERT_TRUE(read);
        // The server was told port 0, so the system picks a free one and this line is where the
        // test learns it.
        ASSERT_EQ(std::sscanf(line, "sushi-server listening on http://127.0.0.1:%d", &port), 1) << line;
    }
    // The exit status, after `sig`.
    int Stop(int sig) {
        ::kill(pid, sig);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Marks the process as reaped, so TearDown does not signal a number that may by now belong
        // to another process.
        pid = -1;
        return status;
    }
    void TearDown() override {
        if (pid > 0) Stop(SIGKILL);
    }
    httplib::Result Post(const std::string& path, const std::string& token, const std::string& body) {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(60, 0);
        httplib::Headers h;
        if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
        return client.Post(path, h, body, "application/json");
    }
    std::string NewToken() {
        auto r = Post("/v1/accounts", "", "");
        EXPECT_TRUE(r && r->status == 201);
        return r ? Json::parse(r->body, nullptr, false).value("token", "") : "";
    }

    // gtest builds a new fixture for each test, so the folder is new there but stays the same over
    // every Launch within it.
    TempDir dir{"sushi-server-process"};
    pid_t pid = -1;
    int port = 0;
};

TEST_F(ServerProcess, ServesFromItsDataFolderAndStopsOnSigterm) {
    Launch();
    httplib::Client client("127.0.0.1", port);
    auto health = client.Get("/v1/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    const std::string token = NewToken();
    auto score = Post("/v1/scores", token, R"({"replay":"not a replay"})");
    ASSERT_TRUE(score);
    EXPECT_EQ(score->status, 422);
    EXPECT_TRUE(std::filesystem::exists(dir / "data" / "sushi-server.sqlite"));
    const int status = Stop(SIGTERM);
    // A server killed by the signal itself would fail WIFEXITED; it has to catch SIGTERM and exit
    // with 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A game the good bot played, recorded by the game itself.
std::string RecordedGame(const TempDir& dir) {
    const std::string replay = (dir / "game.replay").string();
    const std::string cmd = std::string(SUSHI_GAME_EXE) +
                            " --headless --autoplay good --seed 11 --frames 40000" +
                            " --pref tutorialDone=1 --data-dir " + (dir / "device").string() +
                            " --record-game " + replay + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(replay);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(ServerProcess, ARecordedGameProvesItsBillAndATamperedOneIs422) {
    const std::string game = RecordedGame(dir);
    ASSERT_FALSE(game.empty());
    // The matches point into game, which must therefore stay alive and unchanged. Group 1 is the
    // plates, group 2 the score.
    std::smatch claimed;
    ASSERT_TRUE(std::regex_search(game, claimed, std::regex(R"("plates":(\d+),"score":(\d+))")));
    Launch();
    const std::string a = NewToken();
    const std::string b = NewToken();
    // Each row spoils one thing in a copy: a score of 1234 becomes 91234, and a touch's third
    // number 57 becomes 157.
    const struct {
        const char* what;
        std::string replay;
    } tampered[] = {
        {"a higher score", std::regex_replace(game, std::regex(R"("score":(\d+))"), R"("score":9$1)",
                                              std::regex_constants::format_first_only)},
        {"one touch moved",
         std::regex_replace(game, std::regex(R"(\{"f":(\d+),"t":\[\[(\d+),0,(\d+))"),
                            R"({"f":$1,"t":[[$2,0,1$3)", std::regex_constants::format_first_only)},
        {"cut short", game.substr(0, game.size() / 2)},
        {"a bit flipped",
         [&] {
             std::string s = game;
             // XOR with a set bit always changes the byte, for example '1' (0x31) to '5' (0x35).
             s[s.size() / 3] ^= 0x04;
             return s;
         }()},
    };
    for (const auto& t : tampered) {
        // regex_replace returns its input when nothing matches, and the true game would then be
        // sent and counted too early.
        ASSERT_NE(t.replay, game) << t.what;
        auto r = Post("/v1/scores", a, Json{{"replay", t.replay}}.dump());
        ASSERT_TRUE(r) << t.what;
        EXPECT_EQ(r->status, 422) << t.what << ": " << r->body;
    }
    auto r = Post("/v1/scores", a, Json{{"replay", game}}.dump());
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    const Json body = Json::parse(r->body);
    EXPECT_EQ(body["score"], std::stoll(claimed[2]));
    EXPECT_EQ(body["plates"], std::stoll(claimed[1]));
    EXPECT_EQ(body["ranks"], (Json{{"leaderboard_score", 1}, {"leaderboard_sushi_eaten", 1}}));
    r = Post("/v1/scores", b, Json{{"replay", game}}.dump());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 409);
}

TEST_F(ServerProcess, WhatWasAcknowledgedSurvivesAKill) {
    Launch();
    const std::string token = NewToken();
    // Builds its own client on each call, as the port may have changed with a later Launch.
    auto save = [&](int64_t base, const std::string& text) {
        httplib::Client client("127.0.0.1", port);
        return client.Put("/v1/saves/SavedGame", {{"Authorization", "Bearer " + token}},
                          Json{{"base", base}, {"data", text}}.dump(), "application/json");
    };
    auto r = save(0, "O0E7MDsw");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    Stop(SIGKILL);
    Launch();  // the same data folder
    // Base 0 claims that nothing is stored yet, so a 409 with version 1 and the first data shows
    // that the save came through the kill.
    r = save(0, "O0I7MDsw");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 409);
    EXPECT_EQ(Json::parse(r->body)["data"], "O0E7MDsw");
    EXPECT_EQ(Json::parse(r->body)["version"], 1);
}

TEST_F(ServerProcess, AFullDiskAnswers503AndLosesNothingAcknowledged) {
    Launch();
    const std::string token = NewToken();  // the database exists at its first size
    Stop(SIGTERM);
    // The limit holds for each file, not for the folder. Eight saves of 48 KiB make 384 KiB, more
    // than the 256 KiB one file may reach, so the loop below should meet it before it runs out.
    Launch(256 * 1024);
    std::vector<std::pair<std::string, std::string>> kept;  // name, base64 data acknowledged
    int full = 0;
    httplib::Client client("127.0.0.1", port);
    const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
    for (int i = 0; i < 8 && full == 0; ++i) {
        // Each saved game is 48 KiB of bytes that do not compress: the disk fills in a few.
        std::string bytes;
        for (int k = 0; k < 48 * 1024; ++k) bytes += static_cast<char>((k * 7919 + i * 104729) >> 3);
        const std::string data = server::Base64Encode(bytes);
        const std::string name = "Save" + std::to_string(i);
        auto r = client.Put("/v1/saves/" + name, auth, Json{{"base", 0}, {"data", data}}.dump(),
                            "application/json");
        ASSERT_TRUE(r);
        if (r->status == 200) {
            kept.emplace_back(name, data);
        } else {
            EXPECT_EQ(r->status, 503) << r->body;
            EXPECT_FALSE(r->get_header_value("Retry-After").empty());
            ++full;
        }
    }
    EXPECT_EQ(full, 1) << "the disk never filled";
    EXPECT_FALSE(kept.empty());
    auto health = client.Get("/v1/health");
    ASSERT_TRUE(health);  // it still answers
    // SIGKILL gives the server no chance to write anything on its way out, so what is read back
    // had left the process already.
    Stop(SIGKILL);
    Launch();  // room again
    httplib::Client after("127.0.0.1", port);
    for (const auto& [name, data] : kept) {
        auto r = after.Get("/v1/saves/" + name, auth);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200) << name;
        EXPECT_EQ(Json::parse(r->body)["data"], data) << name;
    }
}

}  // namespace
}  // namespace test
