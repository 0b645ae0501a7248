/*
 * Checks how a player's best score and plate count are merged between the text stored on the
 * device and the cloud copy. A fake cloud service takes the place of the real one and counts opens
 * and score reports instead of storing anything. Tests choose who is signed in through the fake,
 * call the manager directly, and compare the CloudVariables statics, the stored "SavedGame" text
 * (account;score;plates) and the fake's records. The fake answers sign-ins and failing opens
 * inside the call and leaves other requests unanswered, so the tests hand over cloud bytes
 * themselves and never step the world.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/PlayerPrefs.h"
#include "game/persistence/CloudVariables.h"
#include "game/persistence/GPGSIds.h"
#include "game/persistence/PlayConsoleManager.h"
#include "game/persistence/PrefsManager.h"
#include "tests/support/TestWorld.h"

namespace {

using eng::PlayerPrefs;
using game::CloudVariables;
using game::PlayConsoleManager;

// A cloud service that only records what the game asked of it.
struct FakeCloud : platform::ICloudGames {
    // Empty means signed out, so setting or clearing this string is how a test changes the player.
    std::string id;
    // Kept in call order and compared as a whole, so a case that expects both boards needs the
    // score report before the plates report.
    std::vector<std::pair<std::string, int64_t>> reports;
    int opens = 0;
    std::string signInAs;    // who a sign-in signs in (none: it does not answer)
    bool failOpens = false;  // every open of the saved game fails
    void Activate(const platform::CloudGamesConfig&) override {}
    bool IsAuthenticated() const override { return !id.empty(); }
    std::string LocalUserId() const override { return id; }
    // The answer comes before this call returns, with the id already set, so whatever the manager
    // does after a sign-in has run by the time its caller continues.
    void Authenticate(std::function<void(bool)> done) override {
        if (signInAs.empty()) return;
        id = signInAs;
        done(true);
    }
    void ShowLeaderboardUI() override {}
    void ReportScore(int64_t score, const std::string& board, std::function<void(bool)>) override {
        reports.emplace_back(board, score);
    }
    // Only a failing open is answered. Any other open is counted and stays pending, so the write
    // that should follow it never happens unless the test calls SaveGame itself.
    void OpenWithManualConflictResolution(const std::string&, platform::DataSource, bool,
                                          platform::ConflictCallback, platform::OpenCallback done) override {
        ++opens;
        if (failOpens) done(platform::SavedGameRequestStatus::TimeoutError, {});
    }
    // Never answers, so tests pass the bytes to StringToGameData or OnSavedGameDataRead directly.
    void ReadBinaryData(const platform::SavedGameHandle&, platform::ReadCallback) override {}
    void CommitUpdate(const platform::SavedGameHandle&, const platform::SavedGameMetadataUpdate&,
                      std::vector<uint8_t>, platform::OpenCallback) override {}
};

class CloudSave : public test::TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        PlayerPrefs::Close();
        // The bests are statics and would otherwise carry over from the test before.
        CloudVariables::highscore = CloudVariables::highEatenDishes = 0;
        // The short board ids S and E are what the expected reports in the merge cases name.
        game::GPGSIds::Parse(R"({"cloud":{"leaderboard_score":"S","leaderboard_sushi_eaten":"E"}})");
        auto f = std::make_unique<FakeCloud>();
        // The raw pointer is taken before the move, because Install receives the ownership and the
        // tests still need to reach the fake.
        fake = f.get();
        platform::CloudGames::Install(std::move(f));
        manager = Create("PlayConsoleManager")->AddComponent<PlayConsoleManager>();
    }
    void TearDown() override {
        platform::CloudGames::Reset();
        PlayerPrefs::Close();
        TestWorld::TearDown();
    }
    FakeCloud* fake = nullptr;
    PlayConsoleManager* manager = nullptr;
};

struct MergeCase {
    const char* name;
    const char* signedIn;
    const char* cloud;
    const char* local;
    int isFirstTime;
    int highscore, highEatenDishes;
    // The text right after the merge call. It can lag behind the values in memory, because a text
    // that waits for a cloud write is not stored while the fake leaves the open pending.
    const char* localAfter;
    // Opens started by the merge to write the result. For a returning account each locally higher
    // value starts its own, so two better values give 2; on a first start the two are joined into
    // 1.
    int opensForSaving;
    std::vector<std::pair<std::string, int64_t>> reports;
};

class Merge : public CloudSave, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(Merge, EveryStep) {
    const MergeCase& c = GetParam();
    fake->id = c.signedIn;
    PlayerPrefs::SetInt("IsFirstTime", c.isFirstTime);
    PlayerPrefs::SetString("SavedGame", c.local);
    manager->StringToGameData(c.cloud, c.local);
    EXPECT_EQ(CloudVariables::highscore, c.highscore);
    EXPECT_EQ(CloudVariables::highEatenDishes, c.highEatenDishes);
    EXPECT_EQ(PlayerPrefs::GetString("SavedGame"), c.localAfter);
    EXPECT_EQ(fake->opens, c.opensForSaving);
    EXPECT_EQ(fake->reports, c.reports);
    EXPECT_TRUE(manager->isCloudDataLoaded);
    // A same-account merge never ends below what either copy held.
    const auto l = PlayConsoleManager::Read(PlayConsoleManager::LocalInForm(c.local), "local");
    // Cases with another account's local text must stay out of this check: in OtherAccount the
    // local 3000 rightly gives way to the cloud's 100.
    if (l.account == c.signedIn) {
        EXPECT_GE(CloudVariables::highscore, l.highscore);
        EXPECT_GE(CloudVariables::highEatenDishes, l.highEatenDishes);
    }
}

using R = std::vector<std::pair<std::string, int64_t>>;
// Each value is merged on its own. In FirstTimeLocalHigher the cloud has 800 and 60 and the device
// 900 and 50, giving 900 and 60; only the score was better locally, so only S is reported. With
// the flag at 0, ScoreLocalPlatesCloud gives the same values, but the stored text stays at 50
// plates. Texts made while signed out are written to the cloud without a report. Over32Bits starts
// one above the largest int and reads as 0, so the local 7 stays, while LargestInt is still
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Steps, Merge,
    ::testing::Values(
        // 3: made while nobody was signed in: the larger of each, stored and written.
        MergeCase{"AnonymousJoinsTheAccount", "X", "X;3000;10", ";1520;87", 1, 3000, 87, "X;3000;87", 1, R{}},
        MergeCase{"BareCloudScore", "X", "2500", ";0;0", 1, 2500, 0, "X;2500;0", 1, R{}},
        MergeCase{"EmptyCloudData", "X", "0", ";5;3", 1, 5, 3, "X;5;3", 1, R{}},
        MergeCase{"OlderLocalForm", "X", "X;1;1", "40;7", 1, 40, 7, "X;40;7", 1, R{}},
        // 4: another account's local values give way to the cloud's; nothing written.
        MergeCase{"OtherAccount", "Y", "Y;100;5", "X;3000;87", 0, 100, 5, "Y;100;5", 0, R{}},
        // An older two-field cloud text sits in this player's own saved game: it is theirs.
        MergeCase{"TwoFieldCloudIsThePlayers", "X", "100;5", "X;3000;87", 0, 3000, 87, "X;3000;87", 2,
                  R{{"S", 3000}, {"E", 87}}},
        // 5: first time on this device: the larger of each, a local-only best goes up.
        MergeCase{"FirstTimeLocalHigher", "X", "X;800;60", "X;900;50", 1, 900, 60, "X;900;60", 1,
                  R{{"S", 900}}},
        MergeCase{"FirstTimeCloudHigher", "X", "X;800;60", "X;100;5", 1, 800, 60, "X;800;60", 0, R{}},
        MergeCase{"FirstTimeBothLocal", "X", "X;1;2", "X;3;4", 1, 3, 4, "X;3;4", 1, R{{"S", 3}, {"E", 4}}},
        // 6: same account again.
        MergeCase{"ScoreLocalPlatesCloud", "X", "X;800;60", "X;900;50", 0, 900, 60, "X;900;50", 1,
                  R{{"S", 900}}},
        MergeCase{"BothLocal", "X", "X;800;60", "X;900;70", 0, 900, 70, "X;900;70", 2,
                  R{{"S", 900}, {"E", 70}}},
        MergeCase{"Equal", "X", "X;800;60", "X;800;60", 0, 800, 60, "X;800;60", 0, R{}},
        MergeCase{"CloudHigher", "X", "X;999;99", "X;800;60", 0, 999, 99, "X;800;60", 0, R{}},
        // Hostile cloud texts: bad fields read as 0 and never pull a value down.
        MergeCase{"NotANumber", "X", "X;abc;60", "X;900;50", 0, 900, 60, "X;900;50", 1, R{{"S", 900}}},
        MergeCase{"Negative", "X", "X;-5;-1", "X;900;50", 0, 900, 50, "X;900;50", 2,
                  R{{"S", 900}, {"E", 50}}},
        MergeCase{"Over32Bits", "X", "X;2147483648;99999999999", "X;7;7", 0, 7, 7, "X;7;7", 2,
                  R{{"S", 7}, {"E", 7}}},
        MergeCase{"LargestInt", "X", "X;2147483647;0", "X;7;7", 0, 2147483647, 7, "X;7;7", 1, R{{"E", 7}}},
        MergeCase{"FourFields", "X", "X;1;2;3", "X;7;7", 0, 7, 7, "X;7;7", 2, R{{"S", 7}, {"E", 7}}},
        MergeCase{"Blanks", "X", "X; 9;+9", "X;7;7", 0, 7, 7, "X;7;7", 2, R{{"S", 7}, {"E", 7}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloudSave, HostileBytesOfAnyLengthReadSafely) {
    fake->id = "X";
    PlayerPrefs::SetInt("IsFirstTime", 0);
    const std::string local = "X;900;50";
    // The explicit length 6 is needed because the text begins with a zero byte, at which a plain C
    // string would end; it also takes in the literal's closing zero. No text here yields a value
    // above the local 900 and 50: 5000 digits overflow and count as 0, and the long account name
    // comes with 1 and 1.
    for (const std::string& cloud :
         {std::string(1 << 20, ';'), std::string(1 << 20, '9'), std::string("\0\xff;\x01;", 6),
          std::string("X;") + std::string(5000, '1') + ";2", std::string(300, 'A') + ";1;1"}) {
        manager->StringToGameData(cloud, local);
        EXPECT_EQ(CloudVariables::highscore, 900);
        EXPECT_EQ(CloudVariables::highEatenDishes, 50);
    }
}

TEST_F(CloudSave, OlderLocalFormsAreBroughtIntoFormAtStart) {
    // A null text stands for an absent key. Older texts gain an empty account, and a lone number
    // is the score with 0 plates, so 2500 becomes ;2500;0. A text already in form keeps its
    // account.
    for (auto [stored, formed] : std::vector<std::pair<const char*, const char*>>{
             {nullptr, ";0;0"}, {"1520;87", ";1520;87"}, {"2500", ";2500;0"}, {"X;1;2", "X;1;2"}}) {
        // Clears IsFirstTime as well as the saved text, so the 1 checked below was set by this
        // pass.
        PlayerPrefs::DeleteAll();
        if (stored) PlayerPrefs::SetString("SavedGame", stored);
        auto* m = Create("Other")->AddComponent<PlayConsoleManager>();
        // SetUp has already made a manager, so the new one is put in its place before Start is
        // called by hand.
        PlayConsoleManager::Instance = m;
        m->Start();
        EXPECT_EQ(PlayerPrefs::GetString("SavedGame"), formed) << (stored ? stored : "absent");
        EXPECT_EQ(PlayerPrefs::GetInt("IsFirstTime"), 1);
    }
}

TEST_F(CloudSave, LocalLoadAndResetKeepOnlyValuesMadeSignedOut) {
    struct Case {
        const char* local;
        int score, plates;
        const char* after;
    };
    // Nobody is signed in during this loop, so a text that names X is replaced by ;0;0. Texts
    // without an account are read but not rewritten: 5;6 stays in its older form, and a field that
    // is not a number counts as 0 while the other is kept.
    for (const Case& c : {Case{";5;6", 5, 6, ";5;6"}, Case{"X;5;6", 0, 0, ";0;0"}, Case{"5;6", 5, 6, "5;6"},
                          Case{"7", 7, 0, "7"}, Case{";x;6", 0, 6, ";x;6"}}) {
        PlayerPrefs::SetString("SavedGame", c.local);
        manager->LoadLocal();
        EXPECT_EQ(CloudVariables::highscore, c.score) << c.local;
        EXPECT_EQ(CloudVariables::highEatenDishes, c.plates) << c.local;
        EXPECT_EQ(PlayerPrefs::GetString("SavedGame"), c.after) << c.local;
    }
    // Signed out, a best that belongs to an account is cleared in memory and in the store, while
    // one without an account survives. Once X is signed in, the reset changes nothing.
    PlayerPrefs::SetString("SavedGame", "X;3000;87");
    CloudVariables::highscore = 3000;
    manager->ResetScoreIfSignedOut();
    EXPECT_EQ(PlayerPrefs::GetString("SavedGame"), ";0;0");
    EXPECT_EQ(CloudVariables::highscore, 0);
    PlayerPrefs::SetString("SavedGame", ";10;2");
    CloudVariables::highscore = 10;
    manager->ResetScoreIfSignedOut();
    EXPECT_EQ(PlayerPrefs::GetString("SavedGame"), ";10;2");
    EXPECT_EQ(CloudVariables::highscore, 10);
    fake->id = "X";
    PlayerPrefs::SetString("SavedGame", "X;3000;87");
    manager->ResetScoreIfSignedOut();
    EXPECT_EQ(PlayerPrefs::GetString("SavedGame"), "X;3000;87");
    // Signed in, the read failed: the player's own local best is kept, another account's is not.
    manager->LoadLocal();
    EXPECT_EQ(CloudVariables::highscore, 3000);
    EXPECT_EQ(PlayerPrefs::GetString("SavedGame"), "X;3000;87");
    PlayerPrefs::SetString("SavedGame", "Y;4000;90");
    manager->LoadLocal();
    EXPECT_EQ(CloudVariables::highscore, 0);
    EXPECT_EQ(PlayerPrefs::GetString("SavedGame"), ";0;0");
}

// Signed in at start, but the saved game cannot be opened: the local copy is all there is. A best
// made while nobody was signed in, or by this player, is kept; another account's is not.
TEST_F(CloudSave, ASignedInStartWhoseCloudOpenFailsKeepsTheBestsThatAreThePlayers) {
    struct Case {
        const char* local;
        int score, plates;
        const char* after;
    };
    for (const Case& c : {Case{";1520;87", 1520, 87, ";1520;87"}, Case{"X;3000;87", 3000, 87, "X;3000;87"},
                          Case{"Y;4000;90", 0, 0, ";0;0"}}) {
        // The manager, the fake and the statics are shared by the three cases, so each starts
        // again from zero bests, no opens and nobody signed in.
        CloudVariables::highscore = CloudVariables::highEatenDishes = 0;
        fake->id.clear();
        fake->opens = 0;
        fake->signInAs = "X";
        fake->failOpens = true;
        PlayerPrefs::SetString("SavedGame", c.local);
        // Sign-in, the failed open and the fall back to the local copy all run inside this call.
        manager->SignIn();
        EXPECT_EQ(fake->opens, 1) << c.local;
        // Staying false matters after the failure: it keeps later saves on the device, so they
        // cannot overwrite a cloud copy that was never read.
        EXPECT_FALSE(manager->isCloudDataLoaded) << c.local;
        EXPECT_EQ(CloudVariables::highscore, c.score) << c.local;
        EXPECT_EQ(CloudVariables::highEatenDishes, c.plates) << c.local;
        EXPECT_EQ(PlayerPrefs::GetString("SavedGame"), c.after) << c.local;
    }
}

TEST_F(CloudSave, SavesGoLocalUntilTheCloudCopyIsMerged) {
    fake->id = "X";
    CloudVariables::highscore = 1520;
    CloudVariables::highEatenDishes = 87;
    manager->SavedData();
    EXPECT_EQ(fake->opens, 0);
    EXPECT_EQ(PlayerPrefs::GetString("SavedGame"), "X;1520;87");
    // Set by hand in place of a finished merge; from here on a save opens the cloud copy instead
    // of only storing locally.
    manager->isCloudDataLoaded = true;
    manager->SavedData();
    EXPECT_EQ(fake->opens, 1);
    // Stays true because the fake never answers the open.
    EXPECT_TRUE(manager->isSaving);
    // After a sign-out the save goes to the device again, under an empty account, even though the
    // merge flag is still set and a save is pending.
    fake->id.clear();
    manager->SavedData();
    EXPECT_EQ(PlayerPrefs::GetString("SavedGame"), ";1520;87");
}

struct ChoiceCase {
    const char* original;
    const char* unmerged;
    bool takesUnmerged;
};

class Resolver : public CloudSave, public ::testing::WithParamInterface<ChoiceCase> {};

// Remembers which version the manager picked, so that a test can compare it with the two it
// offered.
struct Chooser : platform::IConflictResolver {
    platform::SavedGameHandle chosen;
    void ChooseMetadata(const platform::SavedGameHandle& c) override { chosen = c; }
};

TEST_P(Resolver, LargerScoreThenPlatesThenBase) {
    fake->id = "X";
    auto o = std::make_shared<const platform::SavedGame>(platform::SavedGame{"SavedGame", "X", 4, false});
    auto u = std::make_shared<const platform::SavedGame>(platform::SavedGame{"SavedGame", "X", 3, true});
    // The length leaves out the closing zero, so an empty text becomes an empty vector, as for a
    // save without data.
    auto bytes = [](const char* s) { return std::vector<uint8_t>(s, s + std::char_traits<char>::length(s)); };
    Chooser r;
    manager->ResolveConflict(r, o, bytes(GetParam().original), u, bytes(GetParam().unmerged));
    EXPECT_EQ(r.chosen, GetParam().takesUnmerged ? u : o);
}

// The score decides first: 900 with 5 plates beats 800 with 60. Plates count only on equal scores,
// and a full tie keeps the original. Fields that do not read count as 0, so X;one;1 loses to
// X;1;1, while the lone number 2500 is a score and beats 2000.
INSTANTIATE_TEST_SUITE_P(
    Cases, Resolver,
    ::testing::Values(ChoiceCase{"", "X;1;1", true}, ChoiceCase{"X;1;1", "", false},
                      ChoiceCase{"X;900;5", "X;800;60", false}, ChoiceCase{"X;800;5", "X;900;1", true},
                      ChoiceCase{"X;800;5", "X;800;6", true}, ChoiceCase{"X;800;6", "X;800;6", false},
                      ChoiceCase{"garbage;;", "X;1;1", true}, ChoiceCase{"X;1;1", "X;one;1", false},
                      ChoiceCase{"2500", "X;2000;9", false}));

TEST_F(CloudSave, TheLosingVersionsBestIsWrittenBackAfterTheRead) {
    fake->id = "X";
    PlayerPrefs::SetInt("IsFirstTime", 0);
    PlayerPrefs::SetString("SavedGame", "X;100;1");
    auto o = std::make_shared<const platform::SavedGame>(platform::SavedGame{"SavedGame", "X", 4, false});
    auto u = std::make_shared<const platform::SavedGame>(platform::SavedGame{"SavedGame", "X", 3, true});
    const std::string a = "X;900;5", b = "X;800;60";
    Chooser r;
    // The original wins with 900 against 800, but the 60 plates of the losing version have to be
    // remembered, since the read that follows delivers only the winner's bytes.
    manager->ResolveConflict(r, o, {a.begin(), a.end()}, u, {b.begin(), b.end()});
    ASSERT_EQ(r.chosen, o);
    // The local 100 and 1 are below the cloud's values and would need no write, so the open
    // counted below comes from the remembered plates alone.
    manager->OnSavedGameDataRead(platform::SavedGameRequestStatus::Success, {a.begin(), a.end()});
    EXPECT_EQ(CloudVariables::highscore, 900);
    EXPECT_EQ(fake->opens, 1);  // the write that carries 60 plates back
    // Plays the part of the answer to that open, which the fake leaves pending.
    manager->SaveGame(o);
    EXPECT_EQ(CloudVariables::highEatenDishes, 60);
    EXPECT_EQ(PlayerPrefs::GetString("SavedGame"), "X;900;60");
}

}  // namespace
