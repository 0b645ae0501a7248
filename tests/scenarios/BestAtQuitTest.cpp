#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/platform/PlayerPrefs.h"
#include "game/modes/GameOverMode.h"
#include "game/persistence/CloudVariables.h"
#include "game/persistence/PlayConsoleManager.h"
#include "platform/CloudStore.h"
#include "platform/LocalCloudGames.h"
#include "tests/scenarios/GameScene.h"
#include "tests/support/LocalCloud.h"

namespace {

namespace fs = std::filesystem;
using game::CloudVariables;
using game::PlayConsoleManager;
using platform::LocalCloudGames;

// The real game scene with its settings in a file and a local cloud that answers after the
// latency under test; alice's best is (100, 1) on the device and in the cloud.
class BestAtQuit : public test::GameScene, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        dir = test::UseLocalCloud("sushi-quit-", "alice");
        LocalCloudGames::options.latencyMs = GetParam();
        {
            platform::CloudStore store;
            ASSERT_TRUE(store.Open(LocalCloudGames::options.cloudDir));
            int64_t v = 0;
            store.Commit("alice", "SavedGame", 0, "alice;100;1", v);
        }
        platform::CloudGames::Reset();
        CloudVariables::highscore = CloudVariables::highEatenDishes = 0;
        test::GameScene::SetUp();
        platform::LocalRewardedVideo::SetMode(platform::LocalRewardedVideo::Mode::Fail);
        for (int i = 0; i < 600 && !PlayConsoleManager::Instance->isCloudDataLoaded; ++i) Step();
        ASSERT_TRUE(PlayConsoleManager::Instance->isCloudDataLoaded);
        ASSERT_EQ(CloudVariables::highscore, 100);
        // From here on the settings live in a file, as in a run of the game.
        prefsFile = dir / "prefs.txt";
        const auto values = eng::PlayerPrefs::values();
        eng::PlayerPrefs::Open(prefsFile.string());
        for (const auto& [key, value] : values) eng::PlayerPrefs::Set(key, value);
        eng::PlayerPrefs::Save();
        ASSERT_EQ(OnDisk(), "alice;100;1");
    }
    void TearDown() override {
        test::GameScene::TearDown();
        eng::PlayerPrefs::Close();
        platform::CloudGames::Reset();
        test::RemoveLocalCloud(dir);
    }
    // The local copy as a process killed at this moment would leave it on disk.
    std::string OnDisk() const {
        std::ifstream in(prefsFile);
        std::stringstream text;
        text << in.rdbuf();
        std::map<std::string, eng::PlayerPrefs::Value> values;
        eng::PlayerPrefs::Parse(text.str(), values);
        const auto it = values.find("SavedGame");
        return it == values.end() ? "" : std::get<std::string>(it->second);
    }
    std::string CloudText() const { return test::CloudSaveText("alice"); }
    fs::path dir, prefsFile;
};

// However the game ends after the bill (the window closed, the back key, a signal, or the
// process killed outright), the new best is already on the device from the bill's first frame;
// a quit's wait then gives the cloud its copy too.
TEST_P(BestAtQuit, TheNewBestIsOnTheDeviceFromTheBillsFirstFrame) {
    for (auto& [price, count] : gm->_dishesEatenColors) count = 0;
    gm->_dishesEatenColors[100] = 3;
    gm->TakeFirstAction();
    game::EventManager::TriggerEvent(game::events::NormalMode);
    Bar()->SetValue(0.0f);
    int frame = 0;
    for (; frame < 600 && CloudVariables::highscore != 300; ++frame) Step();
    ASSERT_EQ(CloudVariables::highscore, 300);
    // Every frame from the bill's first to two seconds after it.
    for (int i = 0; i <= 120; ++i) {
        ASSERT_EQ(OnDisk(), "alice;300;3") << "frame " << i << " after the bill";
        Step();
    }
    EXPECT_TRUE(platform::CloudGames::service().DrainPending(std::chrono::milliseconds(2000)));
    EXPECT_EQ(CloudText(), "alice;300;3");
}

INSTANTIATE_TEST_SUITE_P(Latency, BestAtQuit, ::testing::Values(0, 1000),
                         [](const auto& info) { return "Latency" + std::to_string(info.param); });

}  // namespace
