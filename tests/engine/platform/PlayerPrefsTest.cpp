#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/platform/PlayerPrefs.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using eng::PlayerPrefs;

namespace {

class PlayerPrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = temp.path();
        path = (dir / "prefs.txt").string();
    }
    void TearDown() override { PlayerPrefs::Close(); }
    void WriteRaw(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    std::vector<fs::path> Files() const {
        std::vector<fs::path> out;
        for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
        return out;
    }
    test::TempDir temp{"sushi-prefs"};
    fs::path dir;
    std::string path;
};

TEST_F(PlayerPrefsTest, ValuesRoundTripThroughTheFile) {
    ASSERT_TRUE(PlayerPrefs::Open(path));
    PlayerPrefs::SetInt("tutorialDone", 1);
    PlayerPrefs::SetInt("negative", -2147483647 - 1);
    PlayerPrefs::SetFloat("volumeOST", -80.0f);
    PlayerPrefs::SetFloat("third", 1.0f / 3.0f);
    PlayerPrefs::SetString("language", "jp");
    PlayerPrefs::SetString("odd key\twith\\tabs", "line one\nline two\\ and 日本語");
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Close();

    ASSERT_TRUE(PlayerPrefs::Open(path));
    EXPECT_EQ(PlayerPrefs::GetInt("tutorialDone"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("negative"), -2147483647 - 1);
    EXPECT_EQ(PlayerPrefs::GetFloat("volumeOST"), -80.0f);
    EXPECT_EQ(PlayerPrefs::GetFloat("third"), 1.0f / 3.0f);  // exact, not approximately
    EXPECT_EQ(PlayerPrefs::GetString("language"), "jp");
    EXPECT_EQ(PlayerPrefs::GetString("odd key\twith\\tabs"), "line one\nline two\\ and 日本語");
}

TEST_F(PlayerPrefsTest, MissingKeysAndWrongTypesGiveTheDefault) {
    ASSERT_TRUE(PlayerPrefs::Open(path));
    EXPECT_FALSE(PlayerPrefs::HasKey("vibration"));
    EXPECT_EQ(PlayerPrefs::GetInt("vibration"), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("vibration", 7), 7);
    PlayerPrefs::SetString("vibration", "1");
    EXPECT_TRUE(PlayerPrefs::HasKey("vibration"));
    EXPECT_EQ(PlayerPrefs::GetInt("vibration", 7), 7);
    PlayerPrefs::DeleteKey("vibration");
    EXPECT_FALSE(PlayerPrefs::HasKey("vibration"));
}

TEST_F(PlayerPrefsTest, WritesStayInMemoryUntilSaved) {
    ASSERT_TRUE(PlayerPrefs::Open(path));
    PlayerPrefs::SetInt("a", 1);
    EXPECT_TRUE(PlayerPrefs::dirty());
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(path));
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
}

struct DamagedCase {
    const char* name;
    const char* text;
};

class DamagedFileTest : public PlayerPrefsTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedFileTest, IsMovedAsideAndTheStoreStartsEmpty) {
    WriteRaw(GetParam().text);
    EXPECT_FALSE(PlayerPrefs::Open(path));
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    auto files = Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(files[0].string().find("prefs.txt.damaged-"), std::string::npos);
    // The damaged contents are kept byte for byte.
    std::ifstream in(dir / files[0], std::ios::binary);
    std::string kept((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(kept, GetParam().text);
    // And the store works normally afterwards.
    PlayerPrefs::SetInt("a", 2);
    EXPECT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Close();
    EXPECT_TRUE(PlayerPrefs::Open(path));
    EXPECT_EQ(PlayerPrefs::GetInt("a"), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFileTest,
    ::testing::Values(DamagedCase{"Garbage", "\x01\x02garbage"}, DamagedCase{"NoHeader", "i\ta\t1\nend\t1\n"},
                      DamagedCase{"Truncated", "sushi-prefs 1\ni\ta\t1\n"},
                      DamagedCase{"WrongCount", "sushi-prefs 1\ni\ta\t1\nend\t2\n"},
                      DamagedCase{"BadNumber", "sushi-prefs 1\ni\ta\t1x\nend\t1\n"},
                      DamagedCase{"BadEscape", "sushi-prefs 1\ns\ta\t\\q\nend\t1\n"},
                      DamagedCase{"UnknownKind", "sushi-prefs 1\nz\ta\t1\nend\t1\n"},
                      DamagedCase{"TrailingJunk", "sushi-prefs 1\ni\ta\t1\nend\t1\nmore\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerPrefsTest, AFileCreatedEmptyByACrashIsDamagedNotSilentlyAccepted) {
    WriteRaw("");
    EXPECT_FALSE(PlayerPrefs::Open(path));
    EXPECT_EQ(Files().size(), 1u);
}

// A process killed at any moment while saving leaves either the old or the new contents.
TEST_F(PlayerPrefsTest, KillingASaveLeavesOldOrNewContentsNeverAMix) {
    ASSERT_TRUE(PlayerPrefs::Open(path));
    PlayerPrefs::SetInt("generation", 0);
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Close();
    const std::string big(20000, 'x');  // large enough that a write takes more than one call
    for (int round = 0; round < 12; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            PlayerPrefs::Open(path);
            for (int g = 1;; ++g) {
                PlayerPrefs::SetInt("generation", g);
                PlayerPrefs::SetString("payload", big + std::to_string(g));
                PlayerPrefs::Save();
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + round * 1500));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(PlayerPrefs::Open(path)) << "round " << round;
        const int g = PlayerPrefs::GetInt("generation", -1);
        ASSERT_GE(g, 0);
        if (g > 0) {
            EXPECT_EQ(PlayerPrefs::GetString("payload"), big + std::to_string(g));
        }
        PlayerPrefs::Close();
    }
}

}  // namespace
