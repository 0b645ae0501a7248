/*
 * Checks Ogg Vorbis decoding in two ways: by calling the decoder on files directly, and by playing
 * clips through the audio device, where a source only counts as playing if its clip could be
 * decoded. The direct tests need no device. The fixture writes its clips into a temporary asset
 * root, then installs the real backend in place of the silent one, and puts the silent one back at
 * the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/OggVorbis.h"
#include "tests/engine/audio/AudioTestFiles.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
// Half a second of a 440 Hz tone, mono at 22050 Hz, as oggenc writes it.
const std::string kTone = std::string(SUSHI_SOURCE_DIR) + "/tests/data/Audio/Tone.ogg";

TEST(OggVorbis, DecodesTheWholeToneAtItsRateAndChannels) {
    std::vector<int16_t> samples;
    int channels = 0, rate = 0;
    ASSERT_TRUE(eng::DecodeOggVorbis(kTone, samples, channels, rate));
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(rate, 22050);
    // Half a second at 22050 Hz is 11025 frames, and mono has one sample per frame.
    EXPECT_NEAR(static_cast<double>(samples.size()), 11025.0, 64.0);
    const auto [lo, hi] = std::minmax_element(samples.begin(), samples.end());
    EXPECT_GT(*hi, 8000);  // the tone, not silence
    EXPECT_LT(*lo, -8000);
}

TEST(OggVorbis, DamagedOrMissingFilesAreRefused) {
    test::TempAssets assets;
    std::ifstream in(kTone, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto cut = assets.File("cut.ogg");
    // This file starts as a genuine stream and breaks off after 200 bytes, while the next has only
    // its first four bytes right.
    std::ofstream(cut, std::ios::binary) << whole.substr(0, 200);
    const auto noise = assets.File("noise.ogg");
    std::ofstream(noise, std::ios::binary) << "OggS" << std::string(4000, '\x5a');
    for (const fs::path& path : {cut, noise, assets.File("missing.ogg")}) {
        // Filled beforehand, so a refusal has to empty the vector and not just leave it alone.
        std::vector<int16_t> samples{1, 2, 3};
        int channels = 0, rate = 0;
        EXPECT_FALSE(eng::DecodeOggVorbis(path.string(), samples, channels, rate)) << path;
        EXPECT_TRUE(samples.empty()) << path;
    }
}

// The device only starts a sound it could decode: an Ogg clip plays, a damaged one does not.
class OggOnTheDevice : public test::TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        // The final 0 keeps a driver that the environment already names. This has to come before
        // Install opens the device.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        fs::create_directories(_assets.File("SFX"));
        fs::copy_file(kTone, _assets.File("SFX/Tone.ogg"));
        std::ofstream(_assets.File("SFX/Broken.ogg"), std::ios::binary)
            << "OggS" << std::string(4000, '\x5a');
        eng::AudioClip::UnloadAll();
        eng::AudioSystem::Install(false);
        // A skip here leaves out the test body but still runs TearDown, so the silent backend
        // comes back either way.
        if (eng::AudioSystem::silent()) GTEST_SKIP() << "no SDL audio driver here";
    }
    void TearDown() override {
        TestWorld::TearDown();
        eng::AudioClip::UnloadAll();
        eng::AudioSystem::Install(true);
    }
    // As a member it outlives TearDown, so the files are still there while the clips are unloaded.
    test::TempAssets _assets;
};

TEST_F(OggOnTheDevice, ADecodedClipPlaysAndADamagedOneStaysSilent) {
    auto* s = Create()->AddComponent<eng::AudioSource>();
    s->clip = eng::AudioClip::Load("SFX/Tone");
    s->Play();
    Step(1);
    EXPECT_TRUE(s->isPlaying());
    s->Stop();
    s->clip = eng::AudioClip::Load("SFX/Broken");
    s->Play();
    Step(1);
    EXPECT_FALSE(s->isPlaying());
}

}  // namespace
