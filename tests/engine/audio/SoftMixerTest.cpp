/*
 * Feeds the software mixer known sample buffers and checks the mixed samples themselves, with no
 * audio device involved. Buffers are interleaved stereo, so n frames take 2n values, while Mix
 * counts in frames. A test starts voices, changes them by id between Mix calls, and looks for the
 * effect in the output of the next call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/audio/SoftMixer.h"

namespace {

// In frames per second, so a clip of kRate frames lasts one second.
constexpr int kRate = 44100;

// A full-scale square wave: the worst case for clipping and for clicks.
std::vector<int16_t> Square(int frames, int period = 100) {
    std::vector<int16_t> pcm(2 * static_cast<size_t>(frames));
    // Both channels get the same value. With a period of 100 the sign flips every 50 frames:
    // frames 0 to 49 are low, 50 to 99 high. The period must be at least 2, since its half is a
    // divisor.
    for (int f = 0; f < frames; ++f) pcm[2 * f] = pcm[2 * f + 1] = (f / (period / 2)) % 2 ? 32767 : -32767;
    return pcm;
}

// A steady full-scale tone (constant value), so any step in the output is the mixer's own.
std::vector<int16_t> Dc(int frames) {
    return std::vector<int16_t>(2 * static_cast<size_t>(frames), 20000);
}

// Largest change between neighbouring frames. The stride of 2 stays on one channel, the left one
// if the slice starts at an even index.
int MaxStep(const std::vector<int16_t>& out) {
    int step = 0;
    for (size_t i = 2; i < out.size(); i += 2) step = std::max(step, std::abs(out[i] - out[i - 2]));
    return step;
}

TEST(SoftMixerTest, AStoppedClipIsReadUntilItsFadeIsOver) {
    eng::SoftMixer m(kRate);
    const auto music = Dc(kRate), other = Dc(kRate);
    const int id = m.Start(music, true, 1.0f, true);
    ASSERT_GE(id, 0);
    std::vector<int16_t> out(2 * 1024);
    m.Mix(out.data(), 512);
    m.Stop(id);
    // Stop only begins the fade, and the mixer takes the fade from the clip, so the samples must
    // stay in memory while Reads is true.
    EXPECT_TRUE(m.Reads(music));
    EXPECT_FALSE(m.Reads(other));
    // Rounded up to whole frames, so the half and the full fade mixed below together go past its
    // end.
    const int fade = static_cast<int>(std::ceil(eng::SoftMixer::kRampSeconds * kRate));
    m.Mix(out.data(), fade / 2);
    EXPECT_TRUE(m.Reads(music)) << "still fading";
    m.Mix(out.data(), fade);
    EXPECT_FALSE(m.Reads(music));
}

TEST(SoftMixerTest, TenFullScaleClipsAtOnceStayUnderTheCeiling) {
    eng::SoftMixer m(kRate);
    const auto clip = Square(kRate / 2);
    for (int i = 0; i < 10; ++i) ASSERT_GE(m.Start(clip, false, 1.0f, false), 0);
    std::vector<int16_t> out(2 * kRate / 2);
    m.Mix(out.data(), kRate / 2);
    int peak = 0;
    for (int16_t s : out) peak = std::max(peak, std::abs(int(s)));
    // Ten equal waves in step would add up to ten times full scale, so only limiting can keep the
    // peak under this.
    EXPECT_LE(peak, std::lround(eng::SoftMixer::kCeiling * 32767.0f));
    EXPECT_GT(peak, 16000) << "limited, not silenced";
}

TEST(SoftMixerTest, QuietSoundPassesUntouched) {
    eng::SoftMixer m(kRate);
    const auto clip = Square(1000);
    m.Start(clip, false, 0.5f, true);
    std::vector<int16_t> out(2000);
    m.Mix(out.data(), 1000);
    // Compared from the very first sample, so a voice must start at its gain with no fade-in. The
    // margin of 1 covers rounding of 32767 / 2.
    for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], clip[i] / 2, 1) << i;
}

TEST(SoftMixerTest, MuteUnmuteStopAndPauseRampWithoutClicks) {
    // Each change is spread over kRampSeconds: no sample jumps by more than a ramp step allows.
    const int rampFrames = static_cast<int>(eng::SoftMixer::kRampSeconds * kRate);
    // Allows for a fall from the full 20000 spread over the ramp, plus 2 for rounding. At gain 0.6
    // the voice really stands at 12000.
    const int allowed = 20000 / rampFrames + 2;
    const auto clip = Dc(kRate);
    struct Case {
        const char* what;
        void (*change)(eng::SoftMixer&, int);
    } cases[] = {
        {"mute", [](eng::SoftMixer& m, int v) { m.SetGain(v, 0.0f); }},
        {"stop", [](eng::SoftMixer& m, int v) { m.Stop(v); }},
        {"pause", [](eng::SoftMixer& m, int v) { m.SetPaused(v, true); }},
    };
    for (const Case& c : cases) {
        eng::SoftMixer m(kRate);
        const int v = m.Start(clip, true, 0.6f, true);
        std::vector<int16_t> out(2 * 4000);
        m.Mix(out.data(), 1000);
        c.change(m, v);
        // Value 2000 is frame 1000, so this output follows directly on the first call's.
        m.Mix(out.data() + 2000, 1000);
        // Values 1000 to 3999 are frames 500 to 1999, with the change in the middle at frame 1000.
        EXPECT_LE(MaxStep(std::vector<int16_t>(out.begin() + 1000, out.begin() + 4000)), allowed) << c.what;
        EXPECT_EQ(out[3998], 0) << c.what << " reaches silence within the ramp";
        // The lambdas capture nothing and so convert to plain function pointers, which can be
        // compared. Only the mute is undone.
        if (c.change == cases[0].change) {
            m.SetGain(v, 0.6f);  // unmute
            m.Mix(out.data() + 4000, 2000);
            // Starts one frame before the unmute, so a jump at the seam would count too.
            EXPECT_LE(MaxStep(std::vector<int16_t>(out.begin() + 3998, out.end())), allowed) << "unmute";
            EXPECT_NEAR(out.back(), 12000, 2);
        }
    }
}

TEST(SoftMixerTest, StoppedVoiceIsFinishedAndItsIdGoesStale) {
    eng::SoftMixer m(kRate);
    const auto clip = Square(100);
    const int a = m.Start(clip, false, 1.0f, false);
    EXPECT_FALSE(m.Finished(a));
    std::vector<int16_t> out(2 * 200);
    // 200 frames run past the end of the 100-frame clip.
    m.Mix(out.data(), 200);
    EXPECT_TRUE(m.Finished(a)) << "a one-shot ends by itself";
    const int b = m.Start(clip, false, 1.0f, false);
    // The first voice is done, yet its id is not handed to the next one, so an old id cannot reach
    // a new voice.
    EXPECT_NE(a, b);
    m.Stop(a);  // stale: must not touch the new voice
    EXPECT_FALSE(m.Finished(b));
}

}  // namespace
