/*
 * Drives audio sources on the SDL backend and checks what the source and the backend report, not
 * what would be heard. The fixture writes one silent clip, installs the device and returns to the
 * silent backend at the end. One test takes a source through play, pause and stop; the other swaps
 * the backend under a playing source.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "tests/engine/audio/AudioTestFiles.h"
#include "tests/support/TestWorld.h"

namespace {

using eng::AudioClip;
using eng::AudioMixer;
using eng::AudioSource;
using eng::AudioSystem;

// The real device through SDL's dummy driver: no sound card needed, but the same calls.
class SdlAudio : public test::TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // Five seconds outlasts the few frames a test steps, so a sound does not end by running
        // out.
        test::WriteWav(_assets.File("SFX/Long.wav"), 5.0);
        AudioClip::UnloadAll();
        AudioSystem::Install(false);
        if (AudioSystem::silent()) GTEST_SKIP() << "no SDL audio driver here";
    }
    void TearDown() override {
        TestWorld::TearDown();
        AudioClip::UnloadAll();
        AudioSystem::Install(true);
    }
    test::TempAssets _assets;
};

TEST_F(SdlAudio, PlayPauseResumeAndStopOnTheDevice) {
    auto* s = Create()->AddComponent<AudioSource>();
    s->outputMixer = &AudioMixer::music();
    s->clip = AudioClip::Load("SFX/Long");
    s->loop = true;
    s->Play();
    // The one-shot plays beside the source's own clip, which makes two sounds on the backend.
    s->PlayOneShot(s->clip, 0.5f);
    Step(2);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(s->oneShotCount(), 1);
    s->Pause();
    Step(2);
    EXPECT_FALSE(s->isPlaying());
    // Pausing keeps both sounds alive, though isPlaying is already false.
    EXPECT_EQ(AudioSystem::backend().aliveCount(), 2);
    s->UnPause();
    AudioSystem::PauseAll(true);
    AudioSystem::PauseAll(false);
    Step(1);
    EXPECT_TRUE(s->isPlaying());
    s->Stop();
    Step(1);
    EXPECT_FALSE(s->isPlaying());
    // Stop ended the one-shot along with the looping clip.
    EXPECT_EQ(AudioSystem::backend().aliveCount(), 0);
}

TEST_F(SdlAudio, SwitchingToSilentKeepsSourcesUsable) {
    auto* s = Create()->AddComponent<AudioSource>();
    s->clip = AudioClip::Load("SFX/Long");
    s->Play();
    AudioSystem::Install(true);
    EXPECT_FALSE(s->isPlaying());  // the device's sounds are gone with it
    s->Play();
    Step(1);
    EXPECT_TRUE(s->isPlaying());
}

}  // namespace
