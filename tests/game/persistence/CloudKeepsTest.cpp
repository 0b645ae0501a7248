#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/platform/PlayerPrefs.h"
#include "game/core/Settings.h"
#include "game/persistence/CloudVariables.h"
#include "game/persistence/GPGSIds.h"
#include "game/persistence/PlayConsoleManager.h"
#include "platform/CloudStore.h"
#include "platform/LocalCloudGames.h"
#include "tests/support/LocalCloud.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using eng::PlayerPrefs;
using game::CloudVariables;
using game::PlayConsoleManager;
using platform::CloudStore;
using platform::LocalCloudGames;

// The cloud save manager against the local cloud itself; each Start() is a start of the game on
// one device whose settings stay in memory between starts.
class CloudKeeps : public test::TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        PlayerPrefs::Close();
        dir = test::UseLocalCloud("sushi-keeps-", "erin");
        game::GPGSIds::Parse(
            R"({"cloud":{"leaderboard_score":"leaderboard_score","leaderboard_sushi_eaten":"leaderboard_sushi_eaten"}})");
        ASSERT_TRUE(store.Open(LocalCloudGames::options.cloudDir));
    }
    void TearDown() override {
        store.Close();
        platform::CloudGames::Reset();
        PlayerPrefs::Close();
        TestWorld::TearDown();
        test::RemoveLocalCloud(dir);
    }
    // A fresh process: a new service and manager, the best values read again.
    PlayConsoleManager* Start() {
        eng::Engine::Reset();
        PlayConsoleManager::Instance = nullptr;
        CloudVariables::highscore = CloudVariables::highEatenDishes = 0;
        platform::CloudGames::Reset();
        return Create("PlayConsoleManager")->AddComponent<PlayConsoleManager>();
    }
    std::string Saved() {
        CloudStore::Save s;
        bool found = false;
        store.ReadSave("erin", "SavedGame", s, found);
        return s.data;
    }
    int Conflicts() {
        std::vector<std::pair<CloudStore::Save, CloudStore::Conflict>> all;
        store.AllConflicts(all);
        return static_cast<int>(all.size());
    }
    int64_t Board(const char* board) {
        CloudStore::Ranked r;
        bool found = false;
        store.RankOf(board, 0, "erin", r, found);
        return found ? r.value : -1;
    }
    // Commits until the stored version is `version`, then one on a stale version: a conflict.
    void Fixture(const std::string& text, int64_t version, const std::string& conflict) {
        int64_t v = 0;
        for (int64_t i = 0; i < version; ++i) store.Commit("erin", "SavedGame", i, text, v);
        store.Commit("erin", "SavedGame", version - 1, conflict, v);
    }
    fs::path dir;
    CloudStore store;
};

// Cloud (erin, 210890, 880) at version 5 with a conflict (erin, 200000, 891) waiting; the
// game keeps the higher score and folds the other version's 891 plates into its next write.
// A game that ends before that write leaves the version it did not keep in the cloud, and the
// next start finishes the merge.
TEST_F(CloudKeeps, AConflictsLosingBestOutlivesAnEndBeforeTheMergedWrite) {
    Fixture("erin;210890;880", 5, "erin;200000;891");
    PlayerPrefs::SetInt("IsFirstTime", 0);
    LocalCloudGames::options.latencyMs = 1000;
    Start();
    Step(250);
    EXPECT_EQ(CloudVariables::highscore, 210890);
    const bool keptSomewhere = Saved() == "erin;210890;891" || Conflicts() == 1;
    EXPECT_TRUE(keptSomewhere) << Saved();
    LocalCloudGames::options.latencyMs = 0;
    Start();
    Step(30);
    EXPECT_EQ(Saved(), "erin;210890;891");
    EXPECT_EQ(Conflicts(), 0);
    EXPECT_EQ(PlayerPrefs::GetString("SavedGame"), "erin;210890;891");
}

// Far more conflicts than one open settles: every open still opens, and each settles a few.
TEST_F(CloudKeeps, ThousandsOfConflictsDoNotMakeTheOpenFail) {
    Fixture("erin;100;1", 1, "erin;50;1");
    int64_t v = 0;
    for (int i = 0; i < 3000; ++i)
        store.Commit("erin", "SavedGame", 0, "erin;" + std::to_string(i) + ";2", v);
    PlayerPrefs::SetInt("IsFirstTime", 0);
    PlayConsoleManager* m = Start();
    Step(60);
    EXPECT_TRUE(m->isCloudDataLoaded);
    EXPECT_GE(CloudVariables::highscore, 100);
    EXPECT_LT(Conflicts(), 3001);
}

// Every answer that was still waiting when the game quits is given within the quit's budget;
// a budget too short for them says so, and the next start finishes the work.
TEST_F(CloudKeeps, AQuitWaitsForTheQueuedAnswersWithinItsBudget) {
    Fixture("erin;100;1", 1, "erin;100;1");
    LocalCloudGames::options.latencyMs = 300;
    PlayConsoleManager* m = Start();
    Step(150);
    ASSERT_TRUE(m->isCloudDataLoaded);
    CloudVariables::highscore = 300;
    m->SavedData();
    EXPECT_FALSE(platform::CloudGames::service().DrainPending(std::chrono::milliseconds(50)));
    EXPECT_NE(Saved(), "erin;300;1");
    EXPECT_TRUE(platform::CloudGames::service().DrainPending(std::chrono::milliseconds(2000)));
    EXPECT_EQ(Saved(), "erin;300;1");
}

// A score report that failed is kept on the device and sent again at the next start until the
// board holds it.
TEST_F(CloudKeeps, AFailedScoreReportArrivesLater) {
    Fixture("erin;100;1", 1, "erin;100;1");
    store.ReportScore("leaderboard_score", "erin", 100, CloudStore::Now());
    LocalCloudGames::options.failReport = true;
    PlayConsoleManager* m = Start();
    Step(10);
    CloudVariables::highscore = 300;
    CloudVariables::highEatenDishes = 3;
    m->SavedData();
    PlayConsoleManager::AddScoreToLeaderboard("leaderboard_score", 300);
    PlayConsoleManager::AddScoreToLeaderboard("leaderboard_sushi_eaten", 3);
    Step(10);
    for (int restart = 0; restart < 3; ++restart) {
        Start();
        Step(10);
    }
    EXPECT_EQ(Saved(), "erin;300;3");
    EXPECT_EQ(Board("leaderboard_score"), 100);
    ASSERT_EQ(PlayConsoleManager::PendingReports().size(), 2u);
    LocalCloudGames::options.failReport = false;
    Start();
    Step(10);
    EXPECT_EQ(Board("leaderboard_score"), 300);
    EXPECT_EQ(Board("leaderboard_sushi_eaten"), 3);
    EXPECT_TRUE(PlayConsoleManager::PendingReports().empty());
    EXPECT_FALSE(game::settings::Has(game::settings::kPendingScoreReports));
}

// Kept reports are outside bytes on the next start: lines that are not one are dropped.
TEST_F(CloudKeeps, KeptReportsThatDoNotReadAreDropped) {
    game::settings::Set(game::settings::kPendingScoreReports,
                        "leaderboard_score\terin\t300\ngarbage\n\t\t\nleaderboard_score\terin\t-5\n"
                        "leaderboard_score\terin\t99999999999\n" +
                            std::string(200, 'x') + "\terin\t1");
    const auto kept = PlayConsoleManager::PendingReports();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].score, 300);
}

}  // namespace
