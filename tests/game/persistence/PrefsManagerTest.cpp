/*
 * Checks that PrefsManager fills its static copies from PlayerPrefs when the component is added,
 * picks a language on a first start, and writes changes through to the store. The system language
 * is set through an environment variable, and adding a component stands for a start of the game.
 * Environment, store and statics all outlive a test, so the fixture clears them.
 */
#include <cstdlib>

#include "engine/platform/PlayerPrefs.h"
#include "game/core/Motion.h"
#include "game/persistence/PrefsManager.h"
#include "tests/support/TestWorld.h"

using eng::PlayerPrefs;
using game::PrefsManager;

namespace {

class PrefsManagerTest : public test::TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        PlayerPrefs::Close();
        PrefsManager::ResetStatics();
    }
    void TearDown() override {
        unsetenv("SUSHI_LANGUAGE");
        PlayerPrefs::Close();
        PrefsManager::ResetStatics();
        TestWorld::TearDown();
    }
    void StartWithSystemLanguage(const char* code) {
        setenv("SUSHI_LANGUAGE", code, 1);
        // Loading happens while the component is added, so callers can check the result without a
        // step.
        Create("Prefs")->AddComponent<PrefsManager>();
    }
};

// The region after the underscore does not matter, ja is stored as jp, and a language without a
// match, such as pt_BR, falls back to en.
TEST_F(PrefsManagerTest, TheFirstStartPicksTheLanguageFromTheSystem) {
    const struct {
        const char* system;
        const char* stored;
    } cases[] = {{"fr_CA", "fr"}, {"de", "de"},    {"it", "it"},   {"ja", "jp"},
                 {"es", "es"},    {"pt_BR", "en"}, {"en_GB", "en"}};
    for (const auto& c : cases) {
        // A language that is already stored wins over the system's, so each case needs an empty
        // store.
        PlayerPrefs::DeleteAll();
        StartWithSystemLanguage(c.system);
        EXPECT_EQ(PlayerPrefs::GetString("language"), c.stored) << c.system;
    }
}

TEST_F(PrefsManagerTest, AStoredLanguageIsNeverChanged) {
    PlayerPrefs::SetString("language", "it");
    StartWithSystemLanguage("ja");
    EXPECT_EQ(PlayerPrefs::GetString("language"), "it");
}

TEST_F(PrefsManagerTest, StaticCopiesFollowTheStoreAndAbsentKeysLeaveThem) {
    StartWithSystemLanguage("en");
    EXPECT_EQ(PrefsManager::volumeOST, 0.0f);
    EXPECT_EQ(PrefsManager::tutorialDone, 0);
    PlayerPrefs::SetFloat("volumeOST", -80.0f);
    PlayerPrefs::SetInt("tutorialDone", 2);
    Create("Prefs again")->AddComponent<PrefsManager>();  // a later copy loads again, then goes
    EXPECT_EQ(PrefsManager::volumeOST, -80.0f);
    // This key was never stored, so loading again leaves the static at its reset value.
    EXPECT_EQ(PrefsManager::volumeSFX, 0.0f);
    EXPECT_EQ(PrefsManager::tutorialDone, 2);  // only exactly 1 skips the tutorial
    EXPECT_FALSE(game::motion::reduced);
    PlayerPrefs::SetInt("reducedMotion", 1);
    Create("Prefs once more")->AddComponent<PrefsManager>();
    EXPECT_TRUE(game::motion::reduced) << "a stored reduced motion is met at start";
    PlayerPrefs::SetInt("reducedMotion", 0);
    Create("Prefs a last time")->AddComponent<PrefsManager>();
    EXPECT_FALSE(game::motion::reduced);
    // Even after a step, the later copies must not have taken the instance away with them.
    Step();
    EXPECT_NE(PrefsManager::instance, nullptr);
}

TEST_F(PrefsManagerTest, TheSavingOperationsStoreAndFlush) {
    PrefsManager::SaveSFXVolume(-80.0f);
    PrefsManager::SetTutorialDone();
    EXPECT_EQ(PlayerPrefs::GetFloat("volumeSFX"), -80.0f);
    EXPECT_EQ(PlayerPrefs::GetInt("tutorialDone"), 1);
    // Not dirty means both values were flushed and not merely set.
    EXPECT_FALSE(PlayerPrefs::dirty());
}

}  // namespace
