/*
 * Exercises the local cloud service and the SQLite store below it: saved games with versions and
 * conflicts, score boards, sign-in, player names and the leaderboard screen. The fixture gives
 * each test a folder of its own and signs in as alice. Some tests call the store directly, others
 * go through the service, whose answers arrive while frames are stepped, so they step before they
 * look at a result. A commit names the version it was based on; when the stored one has moved on,
 * the data is kept as a conflict that a later open offers to the game. The service options are
 * static and shared by the tests.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/input/Input.h"
#include "engine/input/TextEntry.h"
#include "engine/platform/Application.h"
#include "platform/LeaderboardOverlay.h"
#include "platform/LocalCloudGames.h"
#include "tests/support/ExpectedErrors.h"
#include "tests/support/LocalCloud.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using platform::CloudStore;
using platform::LocalCloudGames;
using platform::SavedGameRequestStatus;

class CloudFolder : public test::TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        // The returned folder is the root of what the test writes, including the device folder
        // that remembers the account, and TearDown deletes it.
        dir = test::UseLocalCloud("sushi-cloud-", "alice");
        eng::Application::SetOffline(false);
    }
    void TearDown() override {
        eng::Application::SetOffline(false);
        // The world is taken down before the folder is deleted, so nothing in it still works on
        // files that are gone.
        TestWorld::TearDown();
        test::RemoveLocalCloud(dir);
    }
    // Signs in and opens the saved game, answering every call by stepping frames.
    platform::SavedGameHandle OpenSigned(LocalCloudGames& cloud, platform::ConflictCallback onConflict = {}) {
        // The callbacks write to locals of this method, so their answers have to arrive within the
        // steps below, before it returns.
        bool signedIn = false;
        cloud.Authenticate([&](bool ok) { signedIn = ok; });
        Step(2);
        EXPECT_TRUE(signedIn);
        platform::SavedGameHandle handle;
        cloud.OpenWithManualConflictResolution(
            "SavedGame", platform::DataSource::ReadCacheOrNetwork, true, std::move(onConflict),
            [&](SavedGameRequestStatus, const platform::SavedGameHandle& h) { handle = h; });
        // More frames than a plain answer needs, which leaves room for a conflict to be offered
        // and settled first. Without an answer the handle stays empty and the caller's check
        // fails.
        Step(4);
        return handle;
    }
    fs::path dir;
};

// Follows one save through its versions: 0 to 1 and 1 to 2 are written, a second commit based on 1
// is set aside, and choosing that one makes version 3.
TEST_F(CloudFolder, CommitsOnAStaleVersionBecomeConflicts) {
    CloudStore store;
    ASSERT_TRUE(store.Open(LocalCloudGames::options.cloudDir));
    int64_t v = 0;
    EXPECT_EQ(store.Commit("a", "SavedGame", 0, "a;1;1", v), CloudStore::CommitResult::Written);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(store.Commit("a", "SavedGame", 1, "a;2;2", v), CloudStore::CommitResult::Written);
    EXPECT_EQ(store.Commit("a", "SavedGame", 1, "a;9;0", v), CloudStore::CommitResult::Conflict);
    // A conflict reports the version that is stored now, 2, not the stale 1 that was passed in.
    EXPECT_EQ(v, 2);
    CloudStore::Conflict c;
    bool found = false;
    ASSERT_TRUE(store.OldestConflict("a", "SavedGame", c, found));
    ASSERT_TRUE(found);
    EXPECT_EQ(c.data, "a;9;0");
    // The true picks the conflict's data over the stored data. The choice is itself a new version,
    // so other holders of version 2 become stale.
    ASSERT_TRUE(store.ResolveConflict("a", "SavedGame", c.id, true, v));
    EXPECT_EQ(v, 3);
    CloudStore::Save s;
    ASSERT_TRUE(store.ReadSave("a", "SavedGame", s, found));
    EXPECT_EQ(s.data, "a;9;0");
    // The version given up stays until a commit made after the choice replaces the stored game.
    ASSERT_TRUE(store.OldestConflict("a", "SavedGame", c, found));
    ASSERT_TRUE(found);
    EXPECT_TRUE(c.settled);
    EXPECT_EQ(c.data, "a;2;2");
    // Passing the id of the conflict just read asks for the one after it, which is how a caller
    // walks the list; here there is none.
    ASSERT_TRUE(store.OldestConflict("a", "SavedGame", c, found, c.id));
    EXPECT_FALSE(found);
    // One byte over the limit. The base version 3 is right, so size is the only cause of the
    // refusal, and a refused commit must not clear away the version given up.
    EXPECT_EQ(store.Commit("a", "SavedGame", 3, std::string(CloudStore::kMaxSaveBytes + 1, 'x'), v),
              CloudStore::CommitResult::Failed);
    ASSERT_TRUE(store.OldestConflict("a", "SavedGame", c, found));
    EXPECT_TRUE(found);
    EXPECT_EQ(store.Commit("a", "SavedGame", 3, "a;9;2", v), CloudStore::CommitResult::Written);
    ASSERT_TRUE(store.OldestConflict("a", "SavedGame", c, found));
    EXPECT_FALSE(found);
}

// Rows the store never writes, put there by hand: each is one log line and a safe answer, and
// stays as it is.
TEST_F(CloudFolder, RowsThisStoreNeverWritesAreLeftAloneAndReadSafely) {
    CloudStore store;
    ASSERT_TRUE(store.Open(LocalCloudGames::options.cloudDir));
    int64_t v = 0;
    store.Commit("a", "SavedGame", 0, "a;1;1", v);
    sqlite3* db = nullptr;
    // A second, raw connection to the same file while the store has it open, so the rows can be
    // changed behind the store's back.
    ASSERT_EQ(
        sqlite3_open((fs::path(LocalCloudGames::options.cloudDir) / CloudStore::kFileName).c_str(), &db),
        SQLITE_OK);
    // A failed ASSERT leaves only this lambda, not the test. It also needs the lambda to return
    // nothing.
    const auto exec = [&](const std::string& sql) {
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    };
    CloudStore::Save save;
    bool found = false;
    // The last version number: the next commit is refused, not wrapped round.
    exec("UPDATE saves SET version = 9223372036854775807");
    // The base matches the stored version, so this is no conflict: the commit fails because there
    // is no next number.
    EXPECT_EQ(store.Commit("a", "SavedGame", INT64_MAX, "a;2;2", v), CloudStore::CommitResult::Failed);
    ASSERT_TRUE(store.ReadSave("a", "SavedGame", save, found));
    EXPECT_EQ(save.data, "a;1;1");
    // A version that is not a number, and a blob far past any saved game: not read, not replaced.
    for (const std::string& bad : {std::string("UPDATE saves SET version = 'five'"),
                                   std::string("UPDATE saves SET version = 2, data = zeroblob(") +
                                       std::to_string(CloudStore::kMaxSaveBytes * 30) + ")"}) {
        // SQLite keeps text in a number column when it cannot convert it. The second statement
        // sets the version to 2, the base that the commit names, so only the size of the blob is
        // left to make the commit fail.
        exec(bad);
        EXPECT_FALSE(store.ReadSave("a", "SavedGame", save, found)) << bad;
        EXPECT_EQ(store.Commit("a", "SavedGame", 2, "a;3;3", v), CloudStore::CommitResult::Failed) << bad;
    }
    std::string out;
    // The dump still lists the oversized save, by its length in bytes, although ReadSave refuses
    // it.
    ASSERT_TRUE(LocalCloudGames::Dump(LocalCloudGames::options.cloudDir, out));
    EXPECT_NE(out.find("\"bytes\":" + std::to_string(CloudStore::kMaxSaveBytes * 30)), std::string::npos)
        << out;
    // Conflicts that are no saved game are skipped for the next one.
    exec("INSERT INTO conflicts(account, name, base_version, data) VALUES('a', 'SavedGame', 'x', 'a;5;5')");
    exec(
        "INSERT INTO conflicts(account, name, base_version, data) VALUES('a', 'SavedGame', 1, "
        "zeroblob(4000000))");
    exec("INSERT INTO conflicts(account, name, base_version, data) VALUES('a', 'SavedGame', 1, 'a;6;6')");
    CloudStore::Conflict c;
    // Three conflicts are waiting: one whose base version is text, one of 4,000,000 bytes and one
    // in order. The search has to pass the first two rather than stop at them.
    ASSERT_TRUE(store.OldestConflict("a", "SavedGame", c, found));
    ASSERT_TRUE(found);
    EXPECT_EQ(c.data, "a;6;6");
    // Leaderboard rows with a value that is no number or an account no service hands out are not shown.
    exec("INSERT INTO scores VALUES('leaderboard_score', 'x', 'lots', 1)");
    exec("INSERT INTO scores VALUES('leaderboard_score', '" + std::string(100, 'y') + "', 5, 1)");
    store.ReportScore("leaderboard_score", "a", 7, 1);
    std::vector<CloudStore::Ranked> top;
    ASSERT_TRUE(store.Top("leaderboard_score", 0, 50, top));
    // Of the three rows on this board only the 7 of account a is left. The 100-character account
    // is longer than the 65 characters that ValidAccountId already refuses.
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].account, "a");
    sqlite3_close(db);
}

// Looking must not create anything: neither the database nor the folder it would be in.
TEST_F(CloudFolder, ADumpOfAFolderWithoutADatabaseMakesNone) {
    std::string out;
    const fs::path missing = dir / "nowhere";
    EXPECT_FALSE(LocalCloudGames::Dump(missing.string(), out));
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(CloudFolder, LeaderboardsKeepEachAccountsBestAndRankIt) {
    CloudStore store;
    ASSERT_TRUE(store.Open(LocalCloudGames::options.cloudDir));
    const int64_t monday = CloudStore::WeekStart(1800000000);
    // Three days before the start of the week, so this score counts for all time but not for the
    // current week.
    const int64_t lastWeek = monday - 3 * 86400;
    EXPECT_TRUE(store.ReportScore("b", "alice", 500, lastWeek));
    EXPECT_TRUE(store.ReportScore("b", "alice", 300, monday + 10));  // lower: the best and its time stay
    EXPECT_TRUE(store.ReportScore("b", "bob", 400, monday + 20));
    EXPECT_FALSE(store.ReportScore("b", "eve", -1, monday));
    std::vector<CloudStore::Ranked> top;
    ASSERT_TRUE(store.Top("b", 0, 50, top));
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].account, "alice");
    EXPECT_EQ(top[0].value, 500);
    // The second argument names a moment inside the wanted week and is no lower limit: scores at
    // monday + 10 and monday + 20 count although monday + 100 is passed. Zero ranks all time.
    ASSERT_TRUE(store.Top("b", monday + 100, 50, top));  // this week: alice's 300 comes after bob
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].account, "bob");
    EXPECT_EQ(top[1].value, 300);
    CloudStore::Ranked own;
    bool found = false;
    ASSERT_TRUE(store.RankOf("b", monday + 100, "alice", own, found));
    EXPECT_TRUE(found);
    EXPECT_EQ(own.rank, 2);
    // The 60 new scores run from 1000 to 1059, all above alice's 500, which puts her at 61. The
    // limit of 50 cuts the list but not the ranking.
    for (int i = 0; i < 60; ++i) store.ReportScore("b", "p" + std::to_string(i), 1000 + i, monday);
    ASSERT_TRUE(store.Top("b", 0, 50, top));
    EXPECT_EQ(top.size(), 50u);
    ASSERT_TRUE(store.RankOf("b", 0, "alice", own, found));
    EXPECT_EQ(own.rank, 61);  // outside the top 50, still ranked
    // Six days and 86399 seconds is the last second of the week, so it still belongs to the same
    // start.
    EXPECT_EQ(CloudStore::WeekStart(monday + 6 * 86400 + 86399), monday);
}

TEST_F(CloudFolder, DumpWritesOneJsonLineASaveAndAScore) {
    {
        CloudStore store;
        ASSERT_TRUE(store.Open(LocalCloudGames::options.cloudDir));
        int64_t v = 0;
        store.Commit("alice", "SavedGame", 0, "alice;300;3", v);
        store.ReportScore("leaderboard_score", "alice", 300, 1700000000);
    }
    std::string out;
    ASSERT_TRUE(LocalCloudGames::Dump(LocalCloudGames::options.cloudDir, out));
    // Compared as one exact text, so the order of the keys, saves before scores and the line end
    // after each entry are all fixed by this test.
    EXPECT_EQ(out,
              "{\"kind\":\"save\",\"account\":\"alice\",\"name\":\"SavedGame\",\"version\":1,\"text\":"
              "\"alice;300;3\"}\n"
              "{\"kind\":\"score\",\"board\":\"leaderboard_score\",\"account\":\"alice\",\"value\":300,"
              "\"at\":1700000000}\n");
}

TEST_F(CloudFolder, ADamagedDatabaseIsMovedAsideAndANewOneStarted) {
    fs::create_directories(LocalCloudGames::options.cloudDir);
    const fs::path db = fs::path(LocalCloudGames::options.cloudDir) / CloudStore::kFileName;
    // An SQLite file begins with a fixed header text, so 8192 equal bytes cannot pass for a
    // database.
    std::ofstream(db) << std::string(8192, '\x5a');
    CloudStore store;
    test::ExpectedErrors errors;
    ASSERT_TRUE(store.Open(LocalCloudGames::options.cloudDir));
    EXPECT_TRUE(errors.Saw("damaged"));
    int64_t v = 0;
    EXPECT_EQ(store.Commit("a", "SavedGame", 0, "a;1;1", v), CloudStore::CommitResult::Written);
    int aside = 0;
    // Adds one for each file that has the marker in its name and is still 8192 bytes long, so the
    // damaged file must have been kept whole and moved once.
    for (const auto& e : fs::directory_iterator(LocalCloudGames::options.cloudDir))
        aside += e.path().filename().string().find(".damaged-") != std::string::npos &&
                 fs::file_size(e.path()) == 8192;
    EXPECT_EQ(aside, 1);
}

TEST_F(CloudFolder, ADatabaseHeldElsewhereIsWaitedForAndNeverMovedAside) {
    {
        // Closed again at the end of the scope, because changing the journal mode and taking the
        // exclusive lock below need the database to themselves.
        CloudStore first;
        ASSERT_TRUE(first.Open(LocalCloudGames::options.cloudDir));
        int64_t v = 0;
        ASSERT_EQ(first.Commit("a", "SavedGame", 0, "a;1;1", v), CloudStore::CommitResult::Written);
    }
    const fs::path db = fs::path(LocalCloudGames::options.cloudDir) / CloudStore::kFileName;
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(db.string().c_str(), &holder), SQLITE_OK);
    // Another device's older build holds it in rollback mode for a while: longer than one wait.
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA journal_mode=DELETE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The thread takes over the connection: it ends the transaction and closes it, so the test
    // must not touch holder afterwards.
    std::thread release([holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
    });
    // One wait lasts 40 ms and the lock is held for about 60 ms, so the first wait can run out
    // while a second one outlasts the lock.
    CloudStore::busyTimeoutMs = 40;
    CloudStore store;
    bool opened = false;
    {
        test::ExpectedErrors errors;  // a wait that runs out says so before the next one
        opened = store.Open(LocalCloudGames::options.cloudDir);
        // The result is kept and checked later, because leaving the test with the thread still
        // joinable would end the whole program. The timeout is also put back before the first
        // check.
        release.join();
    }
    CloudStore::busyTimeoutMs = CloudStore::kBusyTimeoutMs;
    EXPECT_TRUE(opened);
    for (const auto& e : fs::directory_iterator(LocalCloudGames::options.cloudDir))
        EXPECT_EQ(e.path().filename().string().find(".damaged-"), std::string::npos) << e.path();
    CloudStore::Save save;
    bool found = false;
    // Reading the earlier save back shows that the store opened the old database and did not start
    // a new one.
    ASSERT_TRUE(store.ReadSave("a", "SavedGame", save, found));
    EXPECT_TRUE(found);
}

TEST_F(CloudFolder, AnswersComeInALaterFrameAndFailWhenAsked) {
    LocalCloudGames cloud;
    bool answered = false, ok = false;
    cloud.Authenticate([&](bool s) { answered = true, ok = s; });
    EXPECT_FALSE(answered);  // never inside the call
    Step();
    EXPECT_TRUE(answered && ok);
    EXPECT_EQ(cloud.LocalUserId(), "alice");
    EXPECT_EQ(LocalCloudGames::StoredDeviceAccount(), "alice");

    // With 500 ms of delay the answer must be missing after 0.4 s and there after 0.6 s.
    LocalCloudGames::options.latencyMs = 500;
    answered = false;
    cloud.ReportScore(10, "b", [&](bool s) { answered = true, ok = s; });
    StepSeconds(0.4f);
    EXPECT_FALSE(answered);
    StepSeconds(0.2f);
    EXPECT_TRUE(answered && ok);
    LocalCloudGames::options.latencyMs = 0;

    struct Case {
        const char* fail;
        bool offline;
    };
    for (const Case& c : {Case{"report", false}, Case{"", true}}) {
        std::string bad;
        // Cleared so that the failure asked for in the first case does not reach the second, where
        // being offline has to be the only cause.
        LocalCloudGames::options.failReport = false;
        ASSERT_TRUE(LocalCloudGames::ParseFailList(c.fail, LocalCloudGames::options, bad));
        eng::Application::SetOffline(c.offline);
        answered = false;
        cloud.ReportScore(10, "b", [&](bool s) { answered = true, ok = s; });
        Step();
        EXPECT_TRUE(answered);
        EXPECT_FALSE(ok) << c.fail;
    }
    std::string bad;
    // The list is refused although its first word is known, and the word that was not understood
    // is handed back.
    EXPECT_FALSE(LocalCloudGames::ParseFailList("open,nope", LocalCloudGames::options, bad));
    EXPECT_EQ(bad, "nope");
}

// More reports than the service keeps room for, one sent from within an answer, and some left
// for a service that is gone: each is answered once, in the order sent, and none for the gone one.
TEST_F(CloudFolder, ScoreReportsAreAnsweredInOrderAndNotAfterTheServiceIsGone) {
    LocalCloudGames cloud;
    cloud.Authenticate([](bool) {});
    Step();
    std::vector<int> order;
    for (int i = 0; i < 12; ++i)
        cloud.ReportScore(100 + i, "leaderboard_score", [&, i](bool ok) {
            order.push_back(ok ? i : -1);
            // Sent while the fourth answer is being given. It queues behind the eight reports
            // still waiting, so its 99 comes last.
            if (i == 3)
                cloud.ReportScore(1, "leaderboard_score", [&](bool ok2) { order.push_back(ok2 ? 99 : -1); });
        });
    // The second step is for the report sent from within an answer, which need not be answered in
    // the same frame.
    Step();
    Step();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 99}));
    bool answered = false;
    {
        // Destroyed with its report still waiting. The step after it would run the callback if the
        // answer had outlived the service.
        LocalCloudGames gone;
        gone.ReportScore(5, "leaderboard_score", [&](bool) { answered = true; });
    }
    Step();
    EXPECT_FALSE(answered);
}

TEST_F(CloudFolder, WithoutAnAccountNobodySignsIn) {
    for (const char* account : {"none", ""}) {
        // A remembered account would sign in by itself, so the file is removed on each pass.
        fs::remove(dir / "device" / LocalCloudGames::kDeviceAccountFile);
        LocalCloudGames::options.account = account;
        LocalCloudGames cloud;
        // Starts as true, so the false checked below must come from the answer.
        bool answered = false, ok = true;
        cloud.Authenticate([&](bool s) { answered = true, ok = s; });
        Step();
        EXPECT_TRUE(answered);
        EXPECT_FALSE(ok) << account;
        EXPECT_EQ(cloud.LocalUserId(), "");
    }
    // The device remembers the last account that signed in.
    std::ofstream(dir / "device" / LocalCloudGames::kDeviceAccountFile) << "bob\n";
    // The account option still holds the last value of the loop, which names nobody, so the
    // account comes from the device file, without its line end.
    LocalCloudGames cloud;
    cloud.Authenticate([](bool) {});
    Step();
    EXPECT_EQ(cloud.LocalUserId(), "bob");
    EXPECT_FALSE(LocalCloudGames::ValidAccountId("a;b"));
    EXPECT_FALSE(LocalCloudGames::ValidAccountId(std::string(65, 'a')));
}

// Two game processes open the same version, then both commit: the next open offers both
// versions to the game, which chooses one.
TEST_F(CloudFolder, TwoProcessesCommittingOnOneVersionMakeAConflict) {
    {
        // This service is destroyed before the fork, because an SQLite connection must not be
        // carried into a child process.
        LocalCloudGames cloud;
        auto h = OpenSigned(cloud);
        ASSERT_TRUE(h);
        cloud.CommitUpdate(h, {}, {'a', ';', '1', ';', '1'}, {});
        Step(2);
    }
    // The children report on ready and wait on go. Each writes one byte and reads one, so the
    // parent can hold both at version 1 and then release them together.
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    pid_t kids[2];
    for (int k = 0; k < 2; ++k) {
        kids[k] = ::fork();
        ASSERT_GE(kids[k], 0);
        if (kids[k] == 0) {
            // A fork copies the parent's engine state, so the child resets it before it starts a
            // service of its own.
            eng::Engine::Reset();
            // Exit codes: 1 means the child never got to its commit, 2 that no success was
            // answered within ten frames, 0 that it was. The child leaves by _exit, so it does not
            // run on into the rest of the test program.
            int code = 1;
            {
                LocalCloudGames cloud;
                auto h = OpenSigned(cloud);
                char c = 'r';
                if (h && h->version == 1 && ::write(ready[1], &c, 1) == 1 && ::read(go[0], &c, 1) == 1) {
                    const std::string text = k == 0 ? "alice;900;5" : "alice;800;60";
                    bool done = false;
                    cloud.CommitUpdate(h, {}, {text.begin(), text.end()},
                                       [&](SavedGameRequestStatus s, const platform::SavedGameHandle&) {
                                           // The parent expects 0 from both children, so the
                                           // commit that came second and was kept as a conflict
                                           // has to be answered with Success too.
                                           done = s == SavedGameRequestStatus::Success;
                                       });
                    for (int i = 0; i < 10 && !done; ++i) Step();
                    code = done ? 0 : 2;
                }
            }
            ::_exit(code);
        }
    }
    char c;
    for (int k = 0; k < 2; ++k) ASSERT_EQ(::read(ready[0], &c, 1), 1);  // both hold version 1
    for (int k = 0; k < 2; ++k) ASSERT_EQ(::write(go[1], "g", 1), 1);
    for (pid_t kid : kids) {
        int status = 0;
        ::waitpid(kid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    LocalCloudGames cloud;
    std::string base, other;
    // The callback gets the stored version first and the conflicting one second. Choosing the
    // second replaces the stored game, so the data read at the end must equal other.
    auto h = OpenSigned(cloud, [&](platform::IConflictResolver& r, const platform::SavedGameHandle&,
                                   const std::vector<uint8_t>& od, const platform::SavedGameHandle& u,
                                   const std::vector<uint8_t>& ud) {
        base.assign(od.begin(), od.end());
        other.assign(ud.begin(), ud.end());
        r.ChooseMetadata(u);
    });
    ASSERT_TRUE(h);
    EXPECT_EQ(h->version, 3);  // the first commit's version 2, then the chosen one
    EXPECT_NE(base, other);
    // Which child commits first is left to the system, so both pairings are right.
    EXPECT_TRUE((base == "alice;900;5" && other == "alice;800;60") ||
                (base == "alice;800;60" && other == "alice;900;5"));
    std::vector<uint8_t> data;
    cloud.ReadBinaryData(h, [&](SavedGameRequestStatus, const std::vector<uint8_t>& d) { data = d; });
    Step();
    EXPECT_EQ(std::string(data.begin(), data.end()), other);
}

TEST_F(CloudFolder, TheLeaderboardScreenPagesPinsThePlayerRenamesAndClosesWithTheBackKey) {
    CloudStore store;
    ASSERT_TRUE(store.Open(LocalCloudGames::options.cloudDir));
    // The 55 players score 100 to 154 and alice 5, so she is last at rank 56, and 56 rows at ten a
    // page make six pages.
    for (int i = 0; i < 55; ++i)
        store.ReportScore("leaderboard_score", "p" + std::to_string(i), 100 + i, 1800000000);
    store.ReportScore("leaderboard_score", "alice", 5, 1800000000);
    ASSERT_TRUE(store.SetName("p54", "Иван Петров"));
    // Drops the shared service, so the one fetched next starts with this test's folder and
    // account.
    platform::CloudGames::Reset();
    platform::ICloudGames& cloud = platform::CloudGames::service();
    bool signedIn = false;
    cloud.Authenticate([&](bool ok) { signedIn = ok; });
    Step(2);
    ASSERT_TRUE(signedIn);
    auto* o = platform::LeaderboardOverlay::Open("alice");
    ASSERT_NE(o, nullptr);
    Step(2);
    EXPECT_EQ(o->loading(), 0);
    ASSERT_EQ(o->entries().size(), 10u);
    EXPECT_EQ(o->entries()[0].name, "Иван Петров");
    EXPECT_EQ(o->entries()[0].value, 154);
    // The first page shows ranks 1 to 10, yet the player's own row is there with its rank.
    EXPECT_EQ(o->own().rank, 56);
    EXPECT_EQ(o->pages(), 6);
    // Far past the end, so it stops at the last page, index 5, which holds the remaining 56 - 50 =
    // 6 rows.
    o->Page(10);
    Step(2);
    EXPECT_EQ(o->page(), 5);
    ASSERT_EQ(o->entries().size(), 6u);
    EXPECT_EQ(o->entries().back().account, "alice");
    EXPECT_EQ(o->entries().back().rank, 56);
    o->ShowBoard(1);
    Step(2);
    EXPECT_TRUE(o->entries().empty());
    EXPECT_EQ(o->message(), "No scores yet");

    // Typed as a keyboard would: the old name erased, a new one in another script, then enter.
    o->BeginRename();
    EXPECT_TRUE(eng::TextEntry::active());
    // The entry starts out with the present name, and alice has five letters.
    for (int i = 0; i < 5; ++i) eng::TextEntry::Erase();
    eng::TextEntry::Type("Ünal 寿司");
    eng::TextEntry::Submit();
    // Called by hand so that the overlay picks up the submitted text at once; the steps after it
    // let the service answer.
    o->Update();
    EXPECT_FALSE(eng::TextEntry::active());
    Step(2);
    EXPECT_EQ(cloud.PlayerName(), "Ünal 寿司");
    // Read through the test's own store, so the new name must have reached the database and not
    // just the service's memory.
    EXPECT_EQ(store.NameOf("alice"), "Ünal 寿司");

    EXPECT_EQ(platform::LeaderboardOverlay::current(), o);
    // No touches, only the back key. The overlay reacts in Update and is gone after the next
    // frame.
    eng::Input::Inject({}, true);
    o->Update();
    Step();
    EXPECT_EQ(platform::LeaderboardOverlay::current(), nullptr);
}

TEST(PlayerNames, AnyScriptUpToTwentyCharactersButNothingInvisible) {
    struct Case {
        std::string name;
        bool ok;
    };
    const Case cases[] = {
        {"Guest 4821", true},
        {"Иван", true},
        {"علي", true},
        {"שרה", true},
        {"देव", true},
        {"สมชาย", true},
        {"김민준", true},
        {"寿司職人", true},
        {"Ελένη", true},
        {"12345678901234567890", true},
        {"123456789012345678901", false},
        {"", false},
        {"   ", false},
        {"a\nb", false},
        {std::string("a\0b", 3), false},
        {"a\u200Db", false},
        {"\u202Eevil", false},
        {"\xC3", false},
        {"\xED\xA0\x80", false},  // a surrogate
        {"\xC0\xAF", false},      // an overlong slash
    };
    for (const Case& c : cases) EXPECT_EQ(platform::ValidPlayerName(c.name), c.ok) << c.name;
}

}  // namespace
