#include <signal.h>
#include <sys/wait.h>

#include <cstdio>

#include "tests/server/ServerFixture.h"

namespace test {
namespace {

// The program itself, as the README starts it: its own port, its own data folder.
TEST(ServerProcess, ServesFromItsDataFolderAndStopsOnSigterm) {
    TempDir dir("sushi-server-process");
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::execl(SUSHI_SERVER_EXE, SUSHI_SERVER_EXE, "--listen", "127.0.0.1:0", "--data-dir",
                dir.path().c_str(), "--verify-workers", "1", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    FILE* lines = ::fdopen(out[0], "r");
    char line[512] = {};
    ASSERT_TRUE(std::fgets(line, sizeof line, lines));
    int port = 0;
    ASSERT_EQ(std::sscanf(line, "sushi-server listening on http://127.0.0.1:%d", &port), 1) << line;
    httplib::Client client("127.0.0.1", port);
    auto health = client.Get("/v1/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    auto account = client.Post("/v1/accounts", "", "application/json");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->status, 201);
    // The real worker answers, and a replay that is not one is refused, not recorded.
    const std::string token = Json::parse(account->body)["token"];
    auto score = client.Post("/v1/scores", {{"Authorization", "Bearer " + token}},
                             R"({"replay":"not a replay"})", "application/json");
    ASSERT_TRUE(score);
    EXPECT_EQ(score->status, 422);
    EXPECT_TRUE(std::filesystem::exists(dir / "sushi-server.sqlite"));
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::fclose(lines);
}

}  // namespace
}  // namespace test
