/*
 * Checks that a clip's length, rate and channel count can be read from its file. The WAV cases are
 * written by a shared helper, while the Ogg file is put together byte by byte with the small
 * builders below, which gives full control over its page positions. Empty, malformed and absent
 * files must all make ReadInfo return false.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "engine/audio/AudioClip.h"
#include "tests/engine/audio/AudioTestFiles.h"
#include "tests/support/CaseName.h"

namespace {

using eng::AudioClip;

struct WavCase {
    double seconds;
    int rate;
    int channels;
};

class WavInfo : public ::testing::TestWithParam<WavCase> {};

TEST_P(WavInfo, LengthRateAndChannelsFromTheHeader) {
    const WavCase c = GetParam();
    test::TempAssets assets;
    const auto path = assets.File("a.wav");
    test::WriteWav(path, c.seconds, c.rate, c.channels);
    AudioClip::Info info;
    ASSERT_TRUE(AudioClip::ReadInfo(path.string(), info));
    // The length may be off by one sample period, for example 0.000125 s at 8000 Hz.
    EXPECT_NEAR(info.length, c.seconds, 1.0 / c.rate);
    EXPECT_EQ(info.frequency, c.rate);
    EXPECT_EQ(info.channels, c.channels);
}

INSTANTIATE_TEST_SUITE_P(Clip, WavInfo,
                         ::testing::Values(WavCase{0.5, 8000, 1}, WavCase{1.25, 44100, 2},
                                           WavCase{0.1, 22050, 2}),
                         [](const auto& i) {
                             const WavCase& c = i.param;
                             // GoogleTest needs parameter names to be unique within a suite, so
                             // all three values go into the name.
                             return test::CaseName(test::Num(c.seconds) + " s at " + std::to_string(c.rate) +
                                                   " Hz " + std::to_string(c.channels) + " channels");
                         });

// Least significant byte first, whatever the host's byte order: 48000 is 0xBB80 and becomes 80 BB
// 00 00.
void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void Put64(std::string& s, uint64_t v) {
    Put32(s, static_cast<uint32_t>(v));
    Put32(s, static_cast<uint32_t>(v >> 32));
}
// Builds a page with at most one segment. The payload must stay under 255 bytes, because its size
// goes into a single byte and 255 there would mean that the packet continues.
std::string OggPage(uint64_t granule, const std::string& payload) {
    std::string p = "OggS";
    p.push_back(0);
    p.push_back(0);
    Put64(p, granule);
    Put32(p, 1);  // serial
    Put32(p, 0);  // sequence
    Put32(p, 0);  // checksum (not checked)
    p.push_back(payload.empty() ? 0 : 1);
    if (!payload.empty()) p.push_back(static_cast<char>(payload.size()));
    return p + payload;
}

// The last page ends at granule 72000, and 72000 / 48000 is 1.5 s. Stopping at the page before it
// would give 1.0 s.
TEST(Clip, OggLengthIsTheLastGranuleOverTheRate) {
    std::string id = "\x01vorbis";
    Put32(id, 0);
    id.push_back(2);
    Put32(id, 48000);
    // The count form of append is needed for zero bytes, as a literal would end at its first one.
    // With these the header comes to 30 bytes.
    id.append(12, '\0');
    id.push_back(static_cast<char>(0xb8));
    id.push_back(1);
    // A short final page (no segments) right at the end of the file.
    const std::string file = OggPage(0, id) + OggPage(48000, std::string(40, 'x')) + OggPage(72000, "");
    test::TempAssets assets;
    const auto path = assets.File("a.ogg");
    std::ofstream(path, std::ios::binary) << file;
    AudioClip::Info info;
    ASSERT_TRUE(AudioClip::ReadInfo(path.string(), info));
    EXPECT_FLOAT_EQ(info.length, 1.5f);
    EXPECT_EQ(info.frequency, 48000);
    EXPECT_EQ(info.channels, 2);
}

TEST(Clip, UnreadableFilesGiveNoInfo) {
    test::TempAssets assets;
    std::ofstream(assets.File("empty.wav"), std::ios::binary);
    // The RIFF and WAVE markers sit at their usual offsets, so this file has to fail on what
    // follows them.
    std::ofstream(assets.File("text.wav"), std::ios::binary) << "RIFF....WAVEfmt nothing useful";
    AudioClip::Info info;
    EXPECT_FALSE(AudioClip::ReadInfo(assets.File("empty.wav").string(), info));
    EXPECT_FALSE(AudioClip::ReadInfo(assets.File("text.wav").string(), info));
    EXPECT_FALSE(AudioClip::ReadInfo(assets.File("absent.wav").string(), info));
}

}  // namespace
