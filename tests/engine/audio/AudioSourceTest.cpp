/*
 * Steps audio sources frame by frame over a silent back end and checks when their sounds start,
 * hold, end and are released. The fixture writes and loads a half-second and a quarter-second
 * clip, which last 30 and 15 frames. Tests look both at the source and at the back end's count of
 * live voices, which would reveal a voice left running after its source has let go. Clips, mixer
 * volumes and the app-wide pause are shared by the process, so they are reset around each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "tests/engine/audio/AudioTestFiles.h"
#include "tests/support/TestWorld.h"

namespace {

using eng::AudioClip;
using eng::AudioMixer;
using eng::AudioSource;
using eng::AudioSystem;

// Silent back end, 60 frames a second: a 0.5 s clip lasts exactly 30 frames.
class SilentAudio : public test::TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        test::WriteWav(_assets.File("SFX/Half.wav"), 0.5);
        test::WriteWav(_assets.File("OST/Quarter.wav"), 0.25);
        // A clip is cached under its key, so one left from an earlier test would be returned
        // again. The cache is therefore emptied before the loads below, which also need the files
        // already written.
        AudioClip::UnloadAll();
        AudioSystem::Install(true);
        AudioSystem::PauseAll(false);
        AudioMixer::ResetAll();
        half = AudioClip::Load("SFX/Half");
        quarter = AudioClip::Load("OST/Quarter");
    }
    void TearDown() override {
        // The world goes first because its sources hold raw pointers to the clips that UnloadAll
        // drops.
        TestWorld::TearDown();
        AudioClip::UnloadAll();
        AudioMixer::ResetAll();
        AudioSystem::PauseAll(false);
    }
    AudioSource* MakeSource(AudioMixer* mixer = nullptr) {
        auto* s = Create("audio")->AddComponent<AudioSource>();
        s->outputMixer = mixer;
        return s;
    }
    test::TempAssets _assets;
    AudioClip* half = nullptr;
    AudioClip* quarter = nullptr;
};

TEST_F(SilentAudio, ClipLengthComesFromTheFile) {
    EXPECT_TRUE(half->loaded());
    EXPECT_FLOAT_EQ(half->length(), 0.5f);
    EXPECT_EQ(AudioClip::Load("SFX/Half"), half);  // loaded once
}

TEST_F(SilentAudio, OneShotEndsWhenItsLengthOfRealTimeHasPassed) {
    AudioSource* s = MakeSource();
    // Game time stands still; sound runs on real time regardless.
    eng::Time::SetTimeScale(0.0f);
    s->PlayOneShot(half, 1.0f);
    EXPECT_TRUE(s->isPlaying());
    // 29 frames are 0.483 s, just short of the clip's 0.5 s. The next frame completes it.
    Step(29);
    EXPECT_TRUE(s->isPlaying());
    Step(1);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->oneShotCount(), 0);
}

TEST_F(SilentAudio, PausedSourceKeepsItsPlace) {
    AudioSource* s = MakeSource();
    s->clip = half;
    s->Play();
    Step(15);
    EXPECT_NEAR(s->time(), 0.25f, 1e-4f);

    s->Pause();
    EXPECT_FALSE(s->isPlaying());  // held, not ended: callers tell the two apart by isPaused
    EXPECT_TRUE(s->isPaused());
    // Two seconds is four times the clip's length, so the position can stay at 0.25 only if the
    // voice is truly held.
    Step(120);
    EXPECT_NEAR(s->time(), 0.25f, 1e-4f);

    s->UnPause();
    EXPECT_TRUE(s->isPlaying());
    // The pause came after 15 of 30 frames, so 15 are left: the clip still plays after 14 and ends
    // on the next.
    Step(14);
    EXPECT_TRUE(s->isPlaying());
    Step(1);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(SilentAudio, OneShotOnAPausedSourceWaitsForTheResume) {
    AudioSource* s = MakeSource();
    // The source is paused before it has anything to play. A one-shot given to it then is kept and
    // counted, but its 15 frames only start to run at UnPause.
    s->Pause();
    s->PlayOneShot(quarter);
    Step(60);
    EXPECT_EQ(s->oneShotCount(), 1);
    s->UnPause();
    Step(15);
    EXPECT_EQ(s->oneShotCount(), 0);
}

TEST_F(SilentAudio, AppPauseHoldsEverySoundWithoutChangingSources) {
    AudioSource* music = MakeSource(&AudioMixer::music());
    AudioSource* fx = MakeSource(&AudioMixer::effects());
    music->clip = half;
    music->Play();
    fx->PlayOneShot(quarter);
    // The app-wide pause comes before any step, so the music's position is still exactly 0 after
    // 120 frames.
    AudioSystem::PauseAll(true);
    Step(120);
    // The sources were not paused by the game, so they still count as playing.
    EXPECT_TRUE(music->isPlaying());
    EXPECT_TRUE(fx->isPlaying());
    EXPECT_FLOAT_EQ(music->time(), 0.0f);
    AudioSystem::PauseAll(false);
    // 15 frames finish the quarter-second effect and leave the music halfway through.
    Step(15);
    EXPECT_FALSE(fx->isPlaying());
    EXPECT_TRUE(music->isPlaying());
    Step(15);
    EXPECT_FALSE(music->isPlaying());
}

TEST_F(SilentAudio, LoopingClipKeepsPlayingAndWraps) {
    AudioSource* s = MakeSource();
    s->clip = half;
    s->loop = true;
    s->Play();
    Step(70);  // 1.1667 s into a 0.5 s loop
    EXPECT_TRUE(s->isPlaying());
    // 70 frames are 1.1667 s. Two full passes of 0.5 s are taken off, which leaves 0.1667 s.
    EXPECT_NEAR(s->time(), 70.0f / 60.0f - 1.0f, 1e-3f);
    Step(600);
    EXPECT_TRUE(s->isPlaying());
}

TEST_F(SilentAudio, OneShotsOverlapEachOtherAndTheClip) {
    AudioSource* s = MakeSource();
    s->clip = half;
    s->Play();
    s->PlayOneShot(quarter);
    // The second one-shot starts at frame 6 and so ends at frame 21, six frames after the first.
    Step(6);
    s->PlayOneShot(quarter);
    EXPECT_EQ(s->oneShotCount(), 2);
    Step(9);  // the first one-shot ends at 15 frames
    EXPECT_EQ(s->oneShotCount(), 1);
    Step(6);
    EXPECT_EQ(s->oneShotCount(), 0);
    EXPECT_TRUE(s->isPlaying());  // the clip went on underneath
    EXPECT_NEAR(s->time(), 21.0f / 60.0f, 1e-4f);
}

TEST_F(SilentAudio, TooManyOneShotsReplaceTheOldest) {
    AudioSource* s = MakeSource();
    // Three more than the limit. The back end's count must match too, so a replaced one-shot has
    // to give up its voice as well as its place in the source.
    for (int i = 0; i < AudioSource::kMaxOneShots + 3; ++i) s->PlayOneShot(half);
    EXPECT_EQ(s->oneShotCount(), AudioSource::kMaxOneShots);
    EXPECT_EQ(AudioSystem::backend().aliveCount(), AudioSource::kMaxOneShots);
}

TEST_F(SilentAudio, PlayRestartsWithTheNewClip) {
    AudioSource* s = MakeSource();
    s->clip = quarter;
    s->Play();
    Step(10);
    s->clip = half;
    s->loop = true;
    s->Play();
    EXPECT_FLOAT_EQ(s->time(), 0.0f);
    // 10 frames before the restart and 20 after it: the old clip would have ended at frame 15. One
    // live voice shows that the second Play replaced the first instead of adding to it.
    Step(20);  // past the old clip's end
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(AudioSystem::backend().aliveCount(), 1);
}

TEST_F(SilentAudio, StoppingDisablingAndDestroyingSilenceTheSource) {
    AudioSource* a = MakeSource();
    AudioSource* b = MakeSource();
    AudioSource* c = MakeSource();
    for (AudioSource* s : {a, b, c}) {
        s->clip = half;
        s->loop = true;
        s->Play();
        s->PlayOneShot(half);
    }
    // Three sources, each with a looping clip and a one-shot, make six voices. The loops would
    // never end by themselves, so a count of 0 later means they were really stopped.
    EXPECT_EQ(AudioSystem::backend().aliveCount(), 6);
    a->Stop();
    b->gameObject()->SetActive(false);
    // Only a and b are asked about afterwards, since c goes away with its object.
    eng::Destroy(c->gameObject());
    Step(1);
    EXPECT_FALSE(a->isPlaying());
    EXPECT_FALSE(b->isPlaying());
    EXPECT_EQ(AudioSystem::backend().aliveCount(), 0);
    Step(40);  // nothing left behind to trip over
}

TEST_F(SilentAudio, EngineResetWhilePlayingLeavesAWorkingSystem) {
    AudioSource* s = MakeSource();
    s->clip = half;
    s->loop = true;
    s->Play();
    Step(3);
    // The pointer s must not be used past this point. The clip is played again below, so it has to
    // outlive the reset.
    eng::Engine::Reset();
    EXPECT_EQ(AudioSystem::backend().aliveCount(), 0);

    // The fresh world gets the system back with its first source, so clips end on time again.
    AudioSource* t = MakeSource();
    t->PlayOneShot(half);
    Step(30);
    EXPECT_FALSE(t->isPlaying());
}

TEST_F(SilentAudio, MixerVolumeReachesEveryRoutedSource) {
    AudioSource* music = MakeSource(AudioMixer::Get(AudioMixer::kMusic));
    AudioSource* other = MakeSource(AudioMixer::Get(AudioMixer::kEffects));
    for (AudioSource* s : {music, other}) {
        s->clip = half;
        s->loop = true;
        s->volume = 0.35f;
        s->Play();
    }
    // At 0 dB the mixer's gain is 1, so the source's own 0.35 comes through unchanged.
    EXPECT_FLOAT_EQ(music->clipGain(), 0.35f);
    AudioMixer::music().SetFloat("volume", -80.0f);
    Step(1);
    EXPECT_FLOAT_EQ(music->clipGain(), 0.0f);
    EXPECT_TRUE(music->isPlaying());  // muted, not stopped
    EXPECT_FLOAT_EQ(other->clipGain(), 0.35f);
    AudioMixer::music().SetFloat("volume", -6.0f);
    Step(1);
    // -6 dB is a gain of about 0.501, so the result is about 0.175.
    EXPECT_NEAR(music->clipGain(), 0.35f * 0.501f, 1e-3f);
}

TEST_F(SilentAudio, MissingClipIsLoggedOnceAndPlaysAsNothing) {
    std::vector<std::string> warnings;
    eng::Log::ResetOnce();
    // The sink captures a local vector by reference. It is removed before the first ASSERT, which
    // could return early and leave it pointing at a dead variable.
    eng::Log::SetSink([&](eng::LogLevel l, const std::string& m) {
        if (l == eng::LogLevel::Warning) warnings.push_back(m);
    });
    AudioClip* missing = AudioClip::Load("SFX/NotThere");
    AudioClip* again = AudioClip::Load("SFX/NotThere");
    std::ofstream(_assets.File("SFX/Garbage.wav")) << "not a wave file at all";
    AudioClip* garbage = AudioClip::Load("SFX/Garbage");
    eng::Log::SetSink({});

    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing, again);
    EXPECT_FALSE(missing->loaded());
    EXPECT_FALSE(garbage->loaded());
    // One warning for the missing key, despite two loads, and one for the garbage file.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("SFX/NotThere"), std::string::npos);

    // An unloaded clip, even a looping one, and a null clip are accepted by the play calls and
    // simply leave the source not playing.
    AudioSource* s = MakeSource();
    s->clip = missing;
    s->loop = true;
    s->Play();
    s->PlayOneShot(garbage);
    s->PlayOneShot(nullptr);
    Step(2);
    EXPECT_FALSE(s->isPlaying());
}

}  // namespace
