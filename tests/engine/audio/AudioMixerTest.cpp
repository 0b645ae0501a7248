/*
 * Checks the conversion from decibels to linear gain, the lookup of mixers by name and the one
 * parameter a mixer exposes. Mixers are shared by the whole process, so the volume test ends by
 * resetting them.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioMixer.h"
#include "tests/support/CaseName.h"

namespace {

using eng::AudioMixer;

struct DbCase {
    float db;
    float gain;
    float tolerance;
};

class DbToGain : public ::testing::TestWithParam<DbCase> {};

TEST_P(DbToGain, FollowsTwentyLogTen) {
    const DbCase c = GetParam();
    // Zero tolerance asks for exact equality. This matters at -80 dB, where the plain formula
    // gives 0.0001 instead of 0.
    if (c.tolerance == 0.0f)
        EXPECT_EQ(AudioMixer::DbToGain(c.db), c.gain);
    else
        EXPECT_NEAR(AudioMixer::DbToGain(c.db), c.gain, c.tolerance);
}

// The gain is 10^(dB/20): -20 dB gives 0.1, and -6 dB gives 0.501, which is within 0.002 of the
// 0.5 listed.
INSTANTIATE_TEST_SUITE_P(Mixer, DbToGain,
                         ::testing::Values(DbCase{-80.0f, 0.0f, 0.0f},      // silence is exact
                                           DbCase{-200.0f, 0.0f, 0.0f},     //
                                           DbCase{-79.9f, 1.0e-4f, 2e-6f},  // just above: tiny, not 0
                                           DbCase{0.0f, 1.0f, 0.0f},        //
                                           DbCase{-6.0f, 0.5f, 0.002f},     //
                                           DbCase{-20.0f, 0.1f, 1e-6f},     //
                                           DbCase{6.0f, 1.995f, 0.001f}),
                         [](const auto& i) { return test::CaseName(test::Num(i.param.db) + " dB"); });

TEST(Mixer, TwoMixersFoundByName) {
    AudioMixer* music = AudioMixer::Get("Music");
    AudioMixer* sfx = AudioMixer::Get("SFX");
    ASSERT_NE(music, nullptr);
    ASSERT_NE(sfx, nullptr);
    EXPECT_NE(music, sfx);
    // Names are case-sensitive, and an unknown one gives null.
    EXPECT_EQ(AudioMixer::Get("music"), nullptr);
    EXPECT_EQ(AudioMixer::Get("Master"), nullptr);
}

TEST(Mixer, VolumeIsTheOnlyExposedParameterAndStaysInRange) {
    AudioMixer& m = AudioMixer::effects();
    float v = 1.0f;
    EXPECT_TRUE(m.SetFloat("volume", -20.0f));
    EXPECT_TRUE(m.GetFloat("volume", v));
    EXPECT_FLOAT_EQ(v, -20.0f);
    EXPECT_NEAR(m.gain(), 0.1f, 1e-6f);

    EXPECT_FALSE(m.SetFloat("pitch", 3.0f));
    EXPECT_FALSE(m.GetFloat("pitch", v));
    // A failed read leaves the caller's variable as it was, so v still holds the earlier volume.
    EXPECT_FLOAT_EQ(v, -20.0f);

    // A toggle compares what it reads back with -80 exactly.
    m.SetFloat("volume", -150.0f);
    // The stored volume itself is limited, not just the gain made from it: -150 reads back as -80.
    m.GetFloat("volume", v);
    EXPECT_EQ(v, -80.0f);
    EXPECT_EQ(m.gain(), 0.0f);
    // Back to 0 dB, which is a gain of 1, so the silence set above does not leak into later tests.
    AudioMixer::ResetAll();
    EXPECT_EQ(m.volumeDb(), 0.0f);
}

}  // namespace
