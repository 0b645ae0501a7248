/*
 * Exercises the settings store through real files in a temporary folder: what survives a save and
 * reopen, what a damaged file still yields, how hand-typed text becomes a value, and what is left
 * when saving processes are killed or race. The store is static, so the fixture closes it after a
 * test, and tests reach the file again by closing and reopening the same path. Open answers false
 * when it had to set a file aside, yet the store is usable afterwards. The last two tests fork,
 * with the parent's store closed at that moment, so children open it for themselves.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <thread>

#include "engine/platform/PlayerPrefs.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using eng::PlayerPrefs;

namespace {

// Gives a test its own folder and a prefs path in it that does not exist yet. A missing file is a
// normal first start, so Open succeeds on it, unlike on an empty one.
class PlayerPrefsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = temp.path();
        path = (dir / "prefs.txt").string();
    }
    // Runs even after a failed ASSERT has left the test early, so an open store cannot leak into
    // the next test, and it runs before the folder member is destroyed.
    void TearDown() override { PlayerPrefs::Close(); }
    // The stream is a temporary that closes at the end of the statement, so the bytes are on file
    // before Open reads them. Binary mode keeps \r\n and control bytes as given.
    void WriteRaw(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    // Bare file names, in whatever order the directory yields them, so callers count or search
    // them and do not index.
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
    // The smallest int is written as a subtraction because 2147483648 does not fit an int, so
    // negating that literal would give a wider type.
    PlayerPrefs::SetInt("negative", -2147483647 - 1);
    PlayerPrefs::SetFloat("volumeOST", -80.0f);
    PlayerPrefs::SetFloat("third", 1.0f / 3.0f);
    PlayerPrefs::SetString("language", "jp");
    // Tab separates fields, newline ends an entry and backslash starts an escape in the file, so a
    // key and a value holding them come back intact only if saving and loading escape alike.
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
    // The key exists but holds a string, and "1" is not converted: a getter of another type
    // returns the caller's default.
    EXPECT_EQ(PlayerPrefs::GetInt("vibration", 7), 7);
    PlayerPrefs::DeleteKey("vibration");
    EXPECT_FALSE(PlayerPrefs::HasKey("vibration"));
}

TEST_F(PlayerPrefsTest, WritesStayInMemoryUntilSaved) {
    ASSERT_TRUE(PlayerPrefs::Open(path));
    PlayerPrefs::SetInt("a", 1);
    EXPECT_TRUE(PlayerPrefs::dirty());
    // Close drops unsaved changes instead of writing them, so code that wants to keep a value must
    // call Save first.
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(path));
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
}

// One damaged file and what should survive it. A non-null keptA also promises that "b" reads as 2,
// so a new case that keeps anything needs both entries in its text.
struct DamagedCase {
    const char* name;
    const char* text;
    const char* keptA;  // what "a" still reads as afterwards; nullptr when nothing is kept
};

class DamagedFileTest : public PlayerPrefsTest, public ::testing::WithParamInterface<DamagedCase> {};

// The damaged original is kept byte for byte, every line that still reads is kept, and the store
// works normally afterwards.
TEST_P(DamagedFileTest, IsMovedAsideAndEveryGoodLineIsKept) {
    const DamagedCase& c = GetParam();
    WriteRaw(c.text);
    EXPECT_FALSE(PlayerPrefs::Open(path));
    fs::path aside;
    for (const auto& f : Files())
        if (f.string().find("prefs.txt.damaged-") != std::string::npos) aside = f;
    // Must stop here when nothing was set aside, since the read below would otherwise open the
    // folder itself.
    ASSERT_FALSE(aside.empty());
    std::ifstream in(dir / aside, std::ios::binary);
    std::string kept((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(kept, c.text);
    if (c.keptA) {
        EXPECT_EQ(PlayerPrefs::GetString("a"), c.keptA);
        EXPECT_EQ(PlayerPrefs::GetInt("b"), 2);
        // Two files are the one set aside and a fresh prefs.txt that Open wrote without waiting
        // for a Save.
        EXPECT_EQ(Files().size(), 2u);  // the good lines were written back at once
    } else {
        EXPECT_FALSE(PlayerPrefs::HasKey("a"));
        // With nothing to keep, only the file set aside remains, and prefs.txt comes back with the
        // Save below.
        EXPECT_EQ(Files().size(), 1u);
    }
    PlayerPrefs::SetInt("c", 3);
    EXPECT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Close();
    // True this time: the damage is reported once, and the file saved since then reads as a sound
    // one.
    EXPECT_TRUE(PlayerPrefs::Open(path));
    EXPECT_EQ(PlayerPrefs::GetInt("c"), 3);
    if (c.keptA) {
        EXPECT_EQ(PlayerPrefs::GetString("a"), c.keptA);
    }
}

// A sound file is a header, one tab-separated line per entry (kind, key, value) and an end line
// with the entry count. The count includes lines that fail to read: IntegerOutOfRange has a, big
// and b with "end 3", so only 2147483648, one past the largest int, is at fault there. Without the
// header nothing is kept, however good the other lines are. To test one kind of damage, keep the
// rest of the text correct, the count included.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFileTest,
    ::testing::Values(DamagedCase{"Garbage", "\x01\x02garbage", nullptr}, DamagedCase{"Empty", "", nullptr},
                      DamagedCase{"NoHeader", "s\ta\tx\nend\t1\n", nullptr},
                      DamagedCase{"Truncated", "sushi-prefs 1\ns\ta\tx\ni\tb\t2\n", "x"},
                      DamagedCase{"CutMidLine", "sushi-prefs 1\ns\ta\tx\ni\tb\t2\ni\tc\t", "x"},
                      DamagedCase{"WrongCount", "sushi-prefs 1\ns\ta\tx\ni\tb\t2\nend\t3\n", "x"},
                      DamagedCase{"IntegerOutOfRange",
                                  "sushi-prefs 1\ns\ta\tx\ni\tbig\t2147483648\ni\tb\t2\nend\t3\n", "x"},
                      DamagedCase{"BadNumber", "sushi-prefs 1\ns\ta\tx\ni\tb\t2\ni\tc\t1x\nend\t3\n", "x"},
                      DamagedCase{"NotANumber", "sushi-prefs 1\ns\ta\tx\nf\tv\tnan\ni\tb\t2\nend\t3\n", "x"},
                      DamagedCase{"Infinite",
                                  "sushi-prefs 1\ns\ta\tx\nf\tv\t1e999\ni\tb\t2\nf\tw\t-inf\nend\t4\n", "x"},
                      DamagedCase{"BadEscape", "sushi-prefs 1\ns\ta\tx\ns\td\t\\q\ni\tb\t2\nend\t3\n", "x"},
                      DamagedCase{"UnknownKind", "sushi-prefs 1\nz\td\t1\ns\ta\tx\ni\tb\t2\nend\t3\n", "x"},
                      DamagedCase{"TrailingJunk", "sushi-prefs 1\ns\ta\tx\ni\tb\t2\nend\t2\nmore\n", "x"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerPrefsTest, WindowsLineEndingsAndAByteOrderMarkAreFine) {
    // The first three bytes are the UTF-8 byte order mark. If \r were left on the lines, "fr"
    // would read back as "fr\r" and the numbers would fail to parse.
    WriteRaw("\xEF\xBB\xBFsushi-prefs 1\r\ns\tlanguage\tfr\r\nf\tvolumeOST\t-80\r\nend\t2\r\n");
    EXPECT_TRUE(PlayerPrefs::Open(path));
    EXPECT_EQ(PlayerPrefs::GetString("language"), "fr");
    EXPECT_EQ(PlayerPrefs::GetFloat("volumeOST"), -80.0f);
    // Still one file, so nothing was set aside.
    EXPECT_EQ(Files().size(), 1u);
}

// Neither blocks the start nor reads for ever: both are set aside and the game starts clean.
TEST_F(PlayerPrefsTest, AFifoOrALinkToADeviceIsNotASettingsFile) {
    // Opening a FIFO for reading normally blocks until a writer appears, so a plain open would
    // hang the start here.
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    EXPECT_FALSE(PlayerPrefs::Open(path));
    PlayerPrefs::SetInt("a", 1);
    EXPECT_TRUE(PlayerPrefs::Save());
    // Save made a regular file at the path and did not write into the FIFO.
    EXPECT_TRUE(fs::is_regular_file(path));
    PlayerPrefs::Close();
    // The path must be free, as creating a symlink over an existing name fails. /dev/zero never
    // reaches an end, so reading it to the end would not finish.
    fs::remove(path);
    fs::create_symlink("/dev/zero", path);
    EXPECT_FALSE(PlayerPrefs::Open(path));
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
}

TEST_F(PlayerPrefsTest, AFileLargerThanTheBoundIsDamaged) {
    // The value alone fills the bound, so header, key and end line push the file over it. The text
    // is otherwise well formed, which leaves size as the only reason to refuse it, and not even
    // "a" is kept.
    WriteRaw("sushi-prefs 1\ns\ta\t" + std::string(PlayerPrefs::kMaxFileBytes, 'x') + "\nend\t1\n");
    EXPECT_FALSE(PlayerPrefs::Open(path));
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
}

// Loading treats nan and inf as damage, so a stored one would make the next start set the whole
// file aside.
TEST_F(PlayerPrefsTest, NonFiniteFloatsAreNeverStored) {
    ASSERT_TRUE(PlayerPrefs::Open(path));
    PlayerPrefs::SetFloat("v", std::numeric_limits<float>::quiet_NaN());
    PlayerPrefs::SetFloat("w", std::numeric_limits<float>::infinity());
    EXPECT_FALSE(PlayerPrefs::HasKey("v"));
    EXPECT_FALSE(PlayerPrefs::HasKey("w"));
}

// Hand-typed values take the type the game reads the key with.
TEST(PlayerPrefsFromText, DeclaredKeysKeepTheirType) {
    PlayerPrefs::DeclareKind("tutorialDone", PlayerPrefs::Kind::Int);
    PlayerPrefs::DeclareKind("volumeOST", PlayerPrefs::Kind::Float);
    PlayerPrefs::DeclareKind("language", PlayerPrefs::Kind::String);
    struct Case {
        const char* key;
        const char* text;
        bool ok;
        PlayerPrefs::Value value;
    };
    // A declared Int accepts "1.0" because it is whole, but not "1.5". An undeclared key takes the
    // first type that fits: 7 is an int, 0.5 a float, and nan falls through to a string because it
    // is not finite. The value in a refused row is a filler and is not compared.
    const Case cases[] = {
        {"tutorialDone", "1", true, 1},
        {"tutorialDone", "1.0", true, 1},
        {"tutorialDone", "1.5", false, 0},
        {"tutorialDone", "yes", false, 0},
        {"tutorialDone", "1e999", false, 0},
        {"volumeOST", "-80", true, -80.0f},
        {"volumeOST", "0.0", true, 0.0f},
        {"volumeOST", "nan", false, 0},
        {"volumeOST", "1e999", false, 0},
        {"language", "1", true, std::string("1")},
        {"undeclared", "7", true, 7},
        {"undeclared", "0.5", true, 0.5f},
        {"undeclared", "nan", true, std::string("nan")},
    };
    for (const Case& c : cases) {
        PlayerPrefs::Value v;
        std::string why;
        EXPECT_EQ(PlayerPrefs::FromText(c.key, c.text, v, why), c.ok) << c.key << "=" << c.text;
        // A refusal must name the key, so that whoever typed it can tell which entry was wrong.
        if (c.ok)
            EXPECT_EQ(v, c.value) << c.key << "=" << c.text;
        else
            EXPECT_NE(why.find(c.key), std::string::npos) << why;
    }
}

// Typed in by hand: a key with choices takes only those, and names and values are bounded.
TEST(PlayerPrefsFromText, ChoicesAndSizesAreKept) {
    PlayerPrefs::DeclareKind("shape", PlayerPrefs::Kind::String, {"round", "square"});
    struct Case {
        std::string key, text;
        bool ok;
    };
    // The size limits are inclusive: kMaxTypedBytes characters pass and one more fails. Tabs and
    // newlines in a key are refused here although SetString accepts them, so typed names are held
    // to stricter rules than names set by code.
    const Case cases[] = {
        {"shape", "round", true},
        {"shape", "xx", false},
        {"shape", "", false},
        {"free", std::string(PlayerPrefs::kMaxTypedBytes, 'a'), true},
        {"free", std::string(PlayerPrefs::kMaxTypedBytes + 1, 'a'), false},
        {std::string(PlayerPrefs::kMaxKeyBytes + 1, 'k'), "1", false},
        {"", "1", false},
        {"a\tb", "1", false},
        {"a\nb", "1", false},
    };
    for (const Case& c : cases) {
        PlayerPrefs::Value v;
        std::string why;
        EXPECT_EQ(PlayerPrefs::FromText(c.key, c.text, v, why), c.ok)
            << c.key.substr(0, 20) << "=" << c.text.size();
        if (!c.ok) {
            EXPECT_FALSE(why.empty());
        }
    }
    // Declared again without the list, so the two choices do not stay attached to the key.
    PlayerPrefs::DeclareKind("shape", PlayerPrefs::Kind::String);
}

// Random moments over the whole save: opening the temporary file, writing it, syncing, renaming.
// A process killed at any of them leaves either the old or the new contents.
TEST_F(PlayerPrefsTest, KillingASaveLeavesOldOrNewContentsNeverAMix) {
    ASSERT_TRUE(PlayerPrefs::Open(path));
    // Generation 0 is saved without a payload, so reading 0 later means that no child's save has
    // landed yet.
    PlayerPrefs::SetInt("generation", 0);
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Close();
    const std::string big(20000, 'x');  // large enough that a write takes more than one call
    // A fixed seed repeats the same delays on each run, though where in a save they strike still
    // depends on the machine.
    std::mt19937 rng(1234);
    constexpr int kTrials = 300;
    int newer = 0;
    for (int round = 0; round < kTrials; ++round) {
        // The child sends one byte once its store is open, so the delay before the kill is spent
        // in the save loop and not in starting up.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            PlayerPrefs::Open(path);
            // Continues from the generation on file, so numbers keep rising from round to round.
            const int start = PlayerPrefs::GetInt("generation", 0);
            char c = 1;
            (void)!::write(ready[1], &c, 1);
            // Has no exit: the child ends only by the parent's SIGKILL, and so never returns into
            // the test framework.
            for (int g = start + 1;; ++g) {
                PlayerPrefs::SetInt("generation", g);
                PlayerPrefs::SetString("payload", big + std::to_string(g));
                PlayerPrefs::Save();
            }
        }
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        ::close(ready[1]);
        // Waits 0 to 2999 microseconds, to spread the kills over different steps of a save.
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
        ::kill(child, SIGKILL);
        // The child is reaped before the file is opened, so no writer is still at work while the
        // parent reads.
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(PlayerPrefs::Open(path)) << "round " << round;
        const int g = PlayerPrefs::GetInt("generation", -1);
        ASSERT_GE(g, 0);
        if (g > 0) {
            // The payload ends in its own generation: generation 12 must come with the x's
            // followed by "12". A file mixing two saves would break that pair.
            ASSERT_EQ(PlayerPrefs::GetString("payload"), big + std::to_string(g)) << "round " << round;
            // Counts rounds that found a saved generation, including one left by an earlier round.
            ++newer;
        }
        PlayerPrefs::Close();
    }
    EXPECT_GT(newer, 0);  // the kills did land after some saves
    // The temporary files of killed writers are swept by the next start.
    ASSERT_TRUE(PlayerPrefs::Open(path));
    EXPECT_EQ(Files().size(), 1u);
}

// Two processes saving into one folder at once: every save succeeds and the file read back is
// always one writer's whole contents.
TEST_F(PlayerPrefsTest, TwoProcessesSavingIntoOneFolderNeverMixTheirFiles) {
    // Each writer has its own letter, so a file with parts of both would match neither string.
    const std::string payload[2] = {std::string(30000, 'a'), std::string(30000, 'b')};
    constexpr int kTrials = 200;
    for (int round = 0; round < kTrials; ++round) {
        pid_t children[2];
        for (int w = 0; w < 2; ++w) {
            children[w] = ::fork();
            ASSERT_GE(children[w], 0);
            if (children[w] == 0) {
                PlayerPrefs::Open(path);
                PlayerPrefs::SetString("payload", payload[w]);
                PlayerPrefs::SetInt("writer", w);
                PlayerPrefs::SetInt("round", round);
                bool ok = true;
                // Save stands first in the condition, so it still runs after an earlier failure.
                // The child then leaves through _exit, which skips the exit handlers and test
                // teardown inherited from the parent.
                for (int i = 0; i < 3; ++i) ok = PlayerPrefs::Save() && ok;
                ::_exit(ok ? 0 : 1);
            }
        }
        for (pid_t child : children) {
            int status = 0;
            ::waitpid(child, &status, 0);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed in round " << round;
        }
        ASSERT_TRUE(PlayerPrefs::Open(path)) << "round " << round;
        const int w = PlayerPrefs::GetInt("writer", -1);
        ASSERT_TRUE(w == 0 || w == 1) << "round " << round;
        EXPECT_EQ(PlayerPrefs::GetString("payload"), payload[w]);
        // Both writers store the same round number, so an older value means that neither save of
        // this round reached the file.
        EXPECT_EQ(PlayerPrefs::GetInt("round"), round);
        PlayerPrefs::Close();
    }
    // Neither writer left a temporary file behind.
    EXPECT_EQ(Files().size(), 1u);
}

}  // namespace
