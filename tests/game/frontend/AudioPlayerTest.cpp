/*
 * Runs the audio player on generated WAV files and checks which clip each event or direct call
 * starts, and how the opening track gives way to the looping main one. The fixture writes the
 * files to a temporary folder, makes it an asset root and only then builds the player. Effects are
 * one-shots on one source and are recognised by how long they sound. Music has a source of its own
 * and is recognised by its clip's key. Two tables supply the cases for events and for direct
 * calls.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "content/FrontendContent.h"
#include "engine/assets/Assets.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "game/core/EventManager.h"
#include "game/dishes/SimpleSushi.h"
#include "game/frontend/AudioPlayer.h"
#include "tests/engine/audio/AudioTestFiles.h"
#include "tests/support/CaseName.h"
#include "tests/support/GameWorld.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Every effect gets a length of its own, so the length heard tells which clip was played.
const std::map<std::string, double> kEffectLengths = {
    {"SFX/Place_Sushi", 0.10}, {"SFX/Press_buttons", 0.15},     {"SFX/Drink", 0.20},
    {"SFX/Piattone", 0.25},    {"SFX/EatSushi", 0.30},          {"SFX/SwipeSushi", 0.35},
    {"SFX/LanciSushi", 0.40},  {"SFX/PowUpLanciapiatti", 0.45}, {"SFX/Teschio", 0.50},
    {"SFX/ApriPorta", 0.55},   {"SFX/HakaGround", 0.60},        {"SFX/EatWasabi", 0.65},
    {"SFX/StackFull", 0.70},   {"SFX/TeaReady", 0.75},          {"SFX/Frenzy", 0.80},
    {"SFX/LowHunger", 0.85},   {"SFX/FuguDeath", 0.90},
};
// The opening track is short enough to end within the time the hand-over tests step through, while
// a 3 s track outlasts what they play of it.
constexpr double kIntroLength = 0.5;
constexpr double kTrackLength = 3.0;

class AudioPlayerTest : public test::GameWorld {
  protected:
    void SetUp() override {
        GameWorld::SetUp();
        _dir = _temp.path();
        // The key doubles as the path below the root, so SFX/Drink becomes SFX/Drink.wav in the
        // temporary folder.
        for (const auto& [key, length] : kEffectLengths) test::WriteWav(_dir / (key + ".wav"), length);
        test::WriteWav(_dir / "OST/Intro.wav", kIntroLength);
        for (const char* key : {"OST/Main", "OST/Title", "OST/Tutorial", "OST/GameOverTheme"})
            test::WriteWav(_dir / (std::string(key) + ".wav"), kTrackLength);
        eng::Assets::SetRoots({SUSHI_SOURCE_DIR "/assets", _dir.string()});
        // Loaded clips and mixer settings are shared by the whole process. They are cleared before
        // the player is built, so that nothing from an earlier test, with its own temporary
        // folder, is picked up.
        eng::AudioClip::UnloadAll();
        eng::AudioMixer::ResetAll();
        content::RegisterFrontendContent();
        player = content::BuildAudioPlayer()->GetComponent<game::AudioPlayer>();
        Step();
    }
    void TearDown() override {
        // The world goes first because its audio sources refer to clips, which are unloaded only
        // after that.
        GameWorld::TearDown();
        eng::AudioClip::UnloadAll();
    }

    eng::AudioSource& effects() const { return *player->effects; }
    eng::AudioSource& music() const { return *player->ost; }

    // Runs until the one effect playing has ended; returns the clip it was by its length.
    std::string EffectHeard() {
        // Call this straight after the event, before any step, or the time already played is
        // missing from the measured length. Silence gives an empty string, which the table uses as
        // an expected result.
        if (effects().oneShotCount() != 1) return effects().oneShotCount() == 0 ? "" : "several";
        double heard = 0.0;
        // The limit of 2 s ends the wait for an effect that never stops. The longest clip lasts
        // 0.90 s, so such a case falls through to "unknown".
        while (effects().oneShotCount() > 0 && heard < 2.0) {
            Step();
            heard += kStep;
        }
        for (const auto& [key, length] : kEffectLengths)
            if (std::abs(heard - length) < 1.5 * kStep) return key;
        return "unknown";
    }

    game::Sushi* Plate(const char* spot, bool deadly) {
        auto* s = Create("plate")->AddComponent<game::SimpleSushi>();
        // Being disabled keeps the plate from running its own per-frame behaviour during the test.
        s->SetEnabled(false);  // just a payload here
        // The spot has to be a name that ParseServingSpot knows, since its result is dereferenced
        // directly.
        s->servingSpot = *game::ParseServingSpot(spot);
        s->isDeadly = deadly;
        return s;
    }

    game::AudioPlayer* player = nullptr;

  private:
    test::TempDir _temp{"sushi-player"};
    fs::path _dir;
};

struct EffectCase {
    const char* event;
    const char* spot;  // a plate payload when set
    bool deadly;
    const char* clip;  // "" for silence
    // It stands last with a default, so only the wasabi case has to name it.
    bool wasabi = false;
};

// GoogleTest finds this through the argument's namespace and uses it to describe a failing case.
// It has to stay in the same namespace as EffectCase, or the case may be printed as raw bytes.
void PrintTo(const EffectCase& c, std::ostream* os) {
    *os << c.event << (c.spot ? std::string(" ") + c.spot : "") << (c.deadly ? " deadly" : "");
}

class AudioPlayerEffects : public AudioPlayerTest, public ::testing::WithParamInterface<EffectCase> {};

TEST_P(AudioPlayerEffects, PlaysTheEventsClipOnTheEffectsSource) {
    const EffectCase& c = GetParam();
    // Stays empty for events that carry no plate.
    game::Payload payload;
    if (c.spot) {
        game::Sushi* plate = Plate(c.spot, c.deadly);
        plate->hasWasabi = c.wasabi;
        payload = game::Payload(plate);
    }
    // The table holds event names as plain strings, so the raise can't go through the typed event
    // constants.
    game::EventManager::RaiseUntyped(game::EventName{c.event}, payload);
    EXPECT_EQ(EffectHeard(), c.clip);
    EXPECT_FALSE(music().isPlaying()) << "effects never touch the music";
}

// For SushiSpawned the sound depends on the plate: a deadly one on the table plays the skull
// sound, but in the air it still plays the throwing sound, and on the belt it is silent. A tapped
// plate changes its sound when it has wasabi.
INSTANTIATE_TEST_SUITE_P(Events, AudioPlayerEffects,
                         ::testing::Values(EffectCase{"SushiTapped", "Center", false, "SFX/EatSushi"},
                                           EffectCase{"SushiSpawned", "Left", false, "SFX/Place_Sushi"},
                                           EffectCase{"SushiSpawned", "Table", true, "SFX/Teschio"},
                                           EffectCase{"SushiSpawned", "Air", true, "SFX/LanciSushi"},
                                           EffectCase{"SushiSpawned", "ConveyorBelt", true, ""},
                                           EffectCase{"WoodenTableSpawned", nullptr, false, "SFX/Piattone"},
                                           EffectCase{"TeaDrank", nullptr, false, "SFX/Drink"},
                                           EffectCase{"SushiSwiped", "Right", false, "SFX/SwipeSushi"},
                                           EffectCase{"PaffeTapped", nullptr, false, "SFX/PowUpLanciapiatti"},
                                           EffectCase{"DoorOpen", nullptr, false, "SFX/ApriPorta"},
                                           EffectCase{"ButtonPressed", nullptr, false, "SFX/Press_buttons"},
                                           EffectCase{"DialogPressed", nullptr, false, "SFX/Press_buttons"},
                                           EffectCase{"LevelIncremented", nullptr, false, ""},
                                           EffectCase{"SushiTapped", "Left", false, "SFX/EatWasabi", true},
                                           EffectCase{"StackFull", nullptr, false, "SFX/StackFull"},
                                           EffectCase{"DrinkTea", nullptr, false, "SFX/TeaReady"},
                                           EffectCase{"FrenzyMode", nullptr, false, "SFX/Frenzy"},
                                           EffectCase{"HungerLow", nullptr, false, "SFX/LowHunger"},
                                           EffectCase{"LivesExhausted", nullptr, false, "SFX/FuguDeath"}),
                         [](const auto& i) {
                             const EffectCase& c = i.param;
                             // Test names must differ within a suite. SushiSpawned appears four
                             // times and SushiTapped twice, so the spot and the flags are added to
                             // the event.
                             return test::CaseName(std::string(c.event) + " " + (c.spot ? c.spot : "") +
                                                   (c.deadly ? " deadly" : "") + (c.wasabi ? " wasabi" : ""));
                         });

TEST_F(AudioPlayerTest, OverlappingTapsPlayOverlappingSounds) {
    game::Sushi* plate = Plate("Center", false);
    game::EventManager::TriggerEvent(game::events::SushiTapped, plate);
    // Two steps are far less than the 0.30 s of the eating sound, so the first bite is still
    // playing when the second starts. A source that replaced its sound would report one here, not
    // two.
    Step(2);
    game::EventManager::TriggerEvent(game::events::SushiTapped, plate);
    EXPECT_EQ(effects().oneShotCount(), 2);
    player->PlayHakaGround();
    EXPECT_EQ(effects().oneShotCount(), 3);
}

TEST_F(AudioPlayerTest, SourcesGoToTheirMixers) {
    // Mixers are looked up by name and compared by identity, so each source must hold the very
    // mixer that Get returns.
    EXPECT_EQ(music().outputMixer, eng::AudioMixer::Get("Music"));
    EXPECT_EQ(effects().outputMixer, eng::AudioMixer::Get("SFX"));
}

struct TrackCase {
    // A pointer to the member function lets one test body run all four calls.
    void (game::AudioPlayer::*call)();
    const char* clip;
    bool loop;
};

class AudioPlayerTracks : public AudioPlayerTest, public ::testing::WithParamInterface<TrackCase> {};

// Each call replaces what the music source plays.
TEST_P(AudioPlayerTracks, DirectCallsPlayTheirTrackAtTheMusicVolume) {
    const TrackCase& c = GetParam();
    player->PlayDeathOST();  // something else playing first
    (player->*c.call)();
    // One frame passes before the checks, so the player's own update has run and must have left
    // the chosen track in place.
    Step();
    ASSERT_NE(music().clip, nullptr);
    EXPECT_EQ(music().clip->key(), c.clip);
    EXPECT_EQ(music().loop, c.loop);
    EXPECT_FLOAT_EQ(music().volume, game::AudioPlayer::kMusicVolume);
    EXPECT_TRUE(music().isPlaying());
    game::EventManager::TriggerEvent(game::events::GameOver);
    EXPECT_FALSE(music().isPlaying()) << "game over stops the music";
}

// Only the game's opening track does not loop, because it has to end before the main track can
// follow. The other three repeat until something replaces or stops them.
INSTANTIATE_TEST_SUITE_P(
    Calls, AudioPlayerTracks,
    ::testing::Values(TrackCase{&game::AudioPlayer::PlayIntro, "OST/Title", true},
                      TrackCase{&game::AudioPlayer::PlayGameOST, "OST/Intro", false},
                      TrackCase{&game::AudioPlayer::PlayTutorialOST, "OST/Tutorial", true},
                      TrackCase{&game::AudioPlayer::PlayDeathOST, "OST/GameOverTheme", true}),
    [](const auto& i) { return test::CaseName(i.param.clip); });

TEST_F(AudioPlayerTest, OpeningTrackHandsOverToTheLoopingMainTrack) {
    player->PlayGameOST();
    // At 0.4 s the 0.5 s opening track is still playing. The next 0.2 s carry the time to 0.6 s,
    // past its end, so the main track must have taken over.
    StepSeconds(static_cast<float>(kIntroLength) - 0.1f);
    EXPECT_EQ(music().clip->key(), "OST/Intro");
    StepSeconds(0.2f);
    EXPECT_EQ(music().clip->key(), "OST/Main");
    EXPECT_TRUE(music().loop);
    EXPECT_TRUE(music().isPlaying());
    // The switch happens once. If it stayed pending, the player would still be waiting to replace
    // a track that loops.
    EXPECT_FALSE(player->switchPending());
}

// The game manager's pause: the flag and the source are both held, so the paused opening track
// is not taken for finished, and it plays out its rest after the resume.
TEST_F(AudioPlayerTest, TrackSwitchWaitsWhilePaused) {
    player->PlayGameOST();
    // This leaves 0.3 s of the opening track to play. The 2 s of pause below are far longer, so a
    // switch timed by the clock alone would come too early.
    StepSeconds(0.2f);
    player->paused = true;
    music().Pause();
    StepSeconds(2.0f);
    EXPECT_EQ(music().clip->key(), "OST/Intro");
    EXPECT_TRUE(player->switchPending());

    player->paused = false;
    music().UnPause();
    // Played time is now 0.2 + 0.2 = 0.4 s, still short of 0.5 s. The last 0.2 s bring it to 0.6 s
    // and so past the switch.
    StepSeconds(0.2f);
    EXPECT_EQ(music().clip->key(), "OST/Intro") << "the rest of the opening track plays first";
    StepSeconds(0.2f);
    EXPECT_EQ(music().clip->key(), "OST/Main");
}

TEST_F(AudioPlayerTest, GameOverDuringTheOpeningTrackKeepsTheBillQuiet) {
    player->PlayGameOST();
    StepSeconds(0.1f);
    // A stopped track is no longer playing, just like one that has ended, so game over must also
    // call off the waiting switch. Otherwise the main track would start over the final screen.
    game::EventManager::TriggerEvent(game::events::GameOver);
    // The wait runs well past 0.5 s, when the main track would have been due.
    StepSeconds(1.0f);
    EXPECT_FALSE(music().isPlaying());
    // The clip is checked as well as the silence, to show that the main track was not even put on
    // the source.
    EXPECT_EQ(music().clip->key(), "OST/Intro");
}

}  // namespace
