#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tests/tools/SeamCheck.h"
#include "tools/synth/Render.h"
#include "tools/synth/Score.h"
#include "tools/synth/Wav.h"

namespace {

using synth::ClipSamples;
using synth::kSampleRate;
using synth::ParseScore;
using synth::RenderMix;

TEST(Render, ClipLengthFollowsTempoAndNotes) {
    struct Case {
        const char* name;
        const char* text;
        std::size_t samples;
    };
    const Case cases[] = {
        // A loop is exactly its beats: 5 beats at 100 bpm are 3 s.
        {"loop", "tempo 100\nloop\nvoice a square\nC4:2 r:1 E4:2\n", 3 * kSampleRate},
        // A set length cuts a one-shot, however long its notes ring.
        {"one-shot with length", "tempo 120\nlength 3\nvoice a sine adsr=0,0,1,2\nC4:3\n",
         3 * kSampleRate / 2},
        // Otherwise a one-shot rings out: 1 beat at 120 bpm held, then 0.25 s of release.
        {"rings out", "tempo 120\nvoice a sine adsr=0.01,0.1,0.5,0.25\nC4:1\n", 3 * kSampleRate / 4},
        // The gate shortens the held part, so the release starts earlier.
        {"gated", "tempo 120\nvoice a sine gate=0.5 adsr=0.01,0.1,0.5,0.25\nC4:1\n", kSampleRate / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto score = ParseScore(c.text);
        EXPECT_EQ(ClipSamples(score), c.samples);
        EXPECT_EQ(RenderMix(score).size(), c.samples);
    }
}

float Peak(const std::vector<float>& mix) {
    float peak = 0.0f;
    for (float x : mix) peak = std::max(peak, std::abs(x));
    return peak;
}

TEST(Render, LevelIsNormalisedOrFixedAndNeverClips) {
    struct Case {
        const char* header;
        float lo, hi;
    };
    const Case cases[] = {
        {"peak 0.7", 0.7f - 1e-5f, 0.7f + 1e-5f},
        {"peak 0.7\ndrive 3", 0.7f - 1e-5f, 0.7f + 1e-5f},
        // A fixed gain keeps the level the voices give: one sine at vol 0.1.
        {"gain 1", 0.09f, 0.101f},
        // Too much gain (a peak of 1.2) is bent under full scale, not clipped.
        {"gain 12", 0.95f, 0.9999f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        const auto mix =
            RenderMix(ParseScore(std::string(c.header) + "\nvoice a sine vol=0.1 adsr=0,0,1,0.1\nA4:1\n"));
        const float peak = Peak(mix);
        EXPECT_GE(peak, c.lo);
        EXPECT_LE(peak, c.hi);
    }
}

TEST(Render, NotesStartAndEndWithoutAStep) {
    // A square starts at full swing, so only the envelope's edge keeps its first sample quiet.
    const auto mix = RenderMix(ParseScore("tempo 120\nvoice a square adsr=0,0,1,0\nr:1 C4:1 r:1\n"));
    const std::size_t onset = kSampleRate / 2;
    EXPECT_LT(std::abs(mix[onset]), 0.05f);
    EXPECT_LT(std::abs(mix[onset + 1]), 0.05f);
    EXPECT_LT(std::abs(mix.back()), 0.01f);
}

// Notes held up to the loop's end, caught far from zero (F3 ends at 0.31 of a cycle, the G2
// triangle at its top): their release and echo must reappear at the start.
constexpr const char* kSeamFixture = R"(tempo 120
loop
voice bell sine vol=0.6 adsr=0.005,0.1,0.9,0.5 echo=1/2,0.4
  C4:1 A3:1 G3:1 F3:1
voice sub triangle vol=0.3 adsr=0.02,0.1,0.9,0.4
  r:3 G2:1
)";

TEST(Render, LoopJoinsAtTheSeam) {
    const auto mix = RenderMix(ParseScore(kSeamFixture));
    ASSERT_EQ(mix.size(), 2u * kSampleRate);
    ExpectSmoothSeam(mix);
    // The wrap really is there: the first samples carry the last note's tail, not silence.
    float early = 0.0f;
    for (std::size_t i = 0; i < 64; ++i) early = std::max(early, std::abs(mix[i]));
    EXPECT_GT(early, 0.05f);
}

TEST(Render, SameScoreGivesTheSameBytes) {
    const char* text =
        "voice hat noise adsr=0.001,0.05,0,0.05\n[C9:1/4]x8\nvoice tone square duty=0.125\nC5:2\n";
    const auto a = synth::EncodeWav(synth::ToPcm16(RenderMix(ParseScore(text))), kSampleRate);
    const auto b = synth::EncodeWav(synth::ToPcm16(RenderMix(ParseScore(text))), kSampleRate);
    EXPECT_EQ(a, b);
}

uint32_t Read32(const std::vector<uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t Read16(const std::vector<uint8_t>& b, std::size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
std::string Tag(const std::vector<uint8_t>& b, std::size_t at) {
    return std::string(b.begin() + at, b.begin() + at + 4);
}

TEST(Wav, HeaderDescribesMono16BitPcm) {
    const std::vector<int16_t> samples = {0, 1, -2, 32767, -32768};
    const auto wav = synth::EncodeWav(samples, kSampleRate);
    ASSERT_EQ(wav.size(), 44u + 10u);
    EXPECT_EQ(Tag(wav, 0), "RIFF");
    EXPECT_EQ(Read32(wav, 4), 36u + 10u);
    EXPECT_EQ(Tag(wav, 8), "WAVE");
    EXPECT_EQ(Tag(wav, 12), "fmt ");
    EXPECT_EQ(Read32(wav, 16), 16u);
    EXPECT_EQ(Read16(wav, 20), 1u);  // PCM
    EXPECT_EQ(Read16(wav, 22), 1u);  // mono
    EXPECT_EQ(Read32(wav, 24), 44100u);
    EXPECT_EQ(Read32(wav, 28), 88200u);  // bytes per second
    EXPECT_EQ(Read16(wav, 32), 2u);      // block align
    EXPECT_EQ(Read16(wav, 34), 16u);
    EXPECT_EQ(Tag(wav, 36), "data");
    EXPECT_EQ(Read32(wav, 40), 10u);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(static_cast<int16_t>(Read16(wav, 44 + 2 * i)), samples[i]);  // little-endian
    }
}

TEST(Wav, PcmRoundsAndClamps) {
    const auto pcm = synth::ToPcm16({0.0f, 0.5f, -1.0f, 1.5f, -2.0f});
    EXPECT_EQ(pcm, (std::vector<int16_t>{0, 16384, -32767, 32767, -32767}));
}

}  // namespace
