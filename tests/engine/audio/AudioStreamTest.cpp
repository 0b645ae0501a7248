/*
 * Checks that audio read in chunks is identical, sample for sample, to the same file decoded in
 * one go. Noise supplies the PCM data, a helper stores it as a WAV, and Drain gathers what a
 * stream delivers, on into a second pass if asked. Other tests cover files that are refused on
 * opening, and files that end early: these report damage once and then will not rewind. The last
 * test runs a streamed and a fully decoded voice through two mixers in step and compares each
 * block.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioStream.h"
#include "engine/audio/OggVorbis.h"
#include "engine/audio/SoftMixer.h"
#include "tests/engine/audio/AudioTestFiles.h"

namespace {

namespace fs = std::filesystem;
using eng::AudioStream;
constexpr int kRate = 44100;
const std::string kTone = std::string(SUSHI_SOURCE_DIR) + "/tests/data/Audio/Tone.ogg";

// Noise over the whole range of `bits`-bit samples, extremes included.
std::vector<uint8_t> Noise(size_t samples, int bits) {
    std::vector<uint8_t> out;
    // A fixed seed gives the same noise on every run, so a mismatch can be reproduced.
    uint32_t x = 12345;
    for (size_t i = 0; i < samples; ++i) {
        x = x * 1664525u + 1013904223u;
        // The first four values alternate between 0x7fff and 0x8000, which as signed 16-bit
        // samples are 32767 and -32768. The rest take the generator's upper half, since its low
        // bits repeat quickly.
        const uint16_t v = i < 4 ? (i % 2 ? 0x8000 : 0x7fff) : static_cast<uint16_t>(x >> 16);
        // A 16-bit sample is stored low byte first. An 8-bit one keeps just the high byte.
        out.push_back(static_cast<uint8_t>(bits == 8 ? v >> 8 : v));
        if (bits == 16) out.push_back(static_cast<uint8_t>(v >> 8));
    }
    return out;
}

// Everything the stream gives: its first pass, then `extra` frames of the next, after a rewind.
std::vector<int16_t> Drain(AudioStream& s, size_t extra) {
    std::vector<int16_t> out;
    // Opening has already made the first chunk available, so it is copied before Next is called. A
    // frame is always two values, left and right, even when the file is mono.
    do out.insert(out.end(), s.data(), s.data() + 2 * s.frames());
    while (s.Next());
    if (extra == 0) return out;
    // EXPECT is used in this helper because ASSERT only compiles in functions that return void.
    EXPECT_TRUE(s.Rewind());
    for (size_t taken = 0; taken < extra;) {
        // The last chunk is cut so that exactly `extra` frames are added, wherever that falls in a
        // chunk.
        const size_t n = std::min<size_t>(static_cast<size_t>(s.frames()), extra - taken);
        out.insert(out.end(), s.data(), s.data() + 2 * n);
        taken += n;
        if (taken < extra) {
            EXPECT_TRUE(s.Next());
        }
    }
    return out;
}

class Streams : public ::testing::Test {
  protected:
    // Clips are cached by key and several tests reuse keys such as "OST/Tone" in different
    // folders, so the cache is emptied on both sides of each test.
    void SetUp() override { eng::AudioClip::UnloadAll(); }
    void TearDown() override { eng::AudioClip::UnloadAll(); }
    test::TempAssets _assets;
};

struct Format {
    const char* name;
    int channels, bits;
    size_t frames;
};
// Streams is a plain fixture without parameters, so WithParamInterface is added beside it to
// supply GetParam.
class StreamedWav : public Streams, public ::testing::WithParamInterface<Format> {};

// The chunks join up to exactly what decoding the whole file gives, on through a loop.
TEST_P(StreamedWav, GivesTheWholeClipsSamplesAndLoops) {
    const Format f = GetParam();
    const fs::path path = _assets.File("OST/Track.wav");
    test::WritePcmWav(path, Noise(f.frames * static_cast<size_t>(f.channels), f.bits), kRate, f.channels,
                      f.bits);
    std::vector<int16_t> whole;
    ASSERT_TRUE(eng::DecodeWhole(path.string(), kRate, whole));
    // Mono is spread to both channels, so the decoded size is two values a frame for every format.
    ASSERT_EQ(whole.size(), 2 * f.frames);

    AudioStream s;
    ASSERT_TRUE(s.Open(*eng::AudioClip::Load("OST/Track"), kRate));
    // Half a clip plus 3 stops partway through the second pass. It must not exceed the clip, so a
    // format needs at least 5 frames: for 5 it is 2 + 3, the whole clip again.
    const size_t extra = f.frames / 2 + 3;
    const std::vector<int16_t> streamed = Drain(s, extra);
    std::vector<int16_t> expected = whole;
    expected.insert(expected.end(), whole.begin(), whole.begin() + 2 * static_cast<std::ptrdiff_t>(extra));
    ASSERT_EQ(streamed.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(streamed[i], expected[i]) << "sample " << i;
}

// The sizes cover a partly filled last chunk, an end exactly on a chunk boundary, a last chunk of
// one frame, and a clip shorter than a chunk.
INSTANTIATE_TEST_SUITE_P(Stream, StreamedWav,
                         ::testing::Values(Format{"Mono16", 1, 16, 3 * AudioStream::kChunkFrames + 517},
                                           Format{"Stereo16", 2, 16, 2 * AudioStream::kChunkFrames},
                                           Format{"Mono8", 1, 8, AudioStream::kChunkFrames + 1},
                                           Format{"Short", 1, 16, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OggVorbisReader, PiecesAndARewindGiveTheWholeDecodeTwice) {
    std::vector<int16_t> whole;
    int channels = 0, rate = 0;
    ASSERT_TRUE(eng::DecodeOggVorbis(kTone, whole, channels, rate));
    eng::OggVorbisReader r;
    ASSERT_TRUE(r.Open(kTone));
    EXPECT_EQ(r.channels(), channels);
    EXPECT_EQ(r.rate(), rate);
    std::vector<int16_t> read, piece(700);
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            ASSERT_TRUE(r.Rewind());
        }
        // Read counts single samples, not frames, so n is used as it stands. Zero marks the end of
        // the pass.
        while (const int n = r.Read(piece.data(), static_cast<int>(piece.size()))) {
            read.insert(read.end(), piece.begin(), piece.begin() + n);
        }
        EXPECT_FALSE(r.TakeDamage()) << "the end of a whole file is not damage";
    }
    std::vector<int16_t> twice = whole;
    twice.insert(twice.end(), whole.begin(), whole.end());
    EXPECT_EQ(read, twice);
}

// Ogg Vorbis at the rate asked for (the tone's own here) streams as it decodes whole; cut or
// garbled pages just end the decode early, which counts as damage.
TEST_F(Streams, OggStreamsAndOneEndingEarlyIsDamaged) {
    constexpr int kToneRate = 22050;
    std::ifstream in(kTone, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string garbled = whole;
    // The damage runs from 87% to 95% of the file, which leaves the headers intact, so opening
    // still succeeds and the fault is met while decoding.
    for (size_t i = whole.size() * 87 / 100; i < whole.size() * 95 / 100; ++i)
        garbled[i] = static_cast<char>(i * 37);
    fs::create_directories(_assets.File("OST"));
    std::ofstream(_assets.File("OST/Tone.ogg"), std::ios::binary) << whole;
    std::ofstream(_assets.File("OST/Cut.ogg"), std::ios::binary) << whole.substr(0, whole.size() * 9 / 10);
    std::ofstream(_assets.File("OST/Garbled.ogg"), std::ios::binary) << garbled;

    std::vector<int16_t> decoded;
    ASSERT_TRUE(eng::DecodeWhole(_assets.File("OST/Tone.ogg").string(), kToneRate, decoded));
    AudioStream s;
    ASSERT_TRUE(s.Open(*eng::AudioClip::Load("OST/Tone"), kToneRate));
    EXPECT_EQ(Drain(s, 0), decoded);
    EXPECT_FALSE(s.TakeDamage());
    EXPECT_TRUE(s.Rewind());

    for (const char* key : {"OST/Cut", "OST/Garbled"}) {
        // The same stream object is opened again for each key, so a new Open has to replace the
        // previous file and its state.
        ASSERT_TRUE(s.Open(*eng::AudioClip::Load(key), kToneRate)) << key;
        EXPECT_LT(Drain(s, 0).size(), decoded.size()) << key;
        EXPECT_TRUE(s.TakeDamage()) << key;
        // Collecting the damage report does not make the track usable again: Rewind still refuses.
        EXPECT_FALSE(s.Rewind()) << key;
    }
}

TEST_F(Streams, WhatCannotBeStreamedExactlyIsRefused) {
    test::WritePcmWav(_assets.File("OST/Slow.wav"), Noise(4000, 16), 22050, 1);
    test::WritePcmWav(_assets.File("OST/Wide.wav"), std::vector<uint8_t>(3 * 4000), kRate, 1, 24);
    std::ofstream(_assets.File("OST/Noise.wav"), std::ios::binary) << "RIFF" << std::string(4000, '\x5a');
    fs::copy_file(kTone, _assets.File("OST/Tone.ogg"));  // 22050 Hz: SDL would resample it
    // Each key fails for its own reason: sample rate, 24-bit samples, no valid format, an Ogg rate
    // other than the one asked for, and no file at all. Load gives an object even for the missing
    // one, so it can be dereferenced.
    for (const char* key : {"OST/Slow", "OST/Wide", "OST/Noise", "OST/Tone", "OST/Missing"}) {
        AudioStream s;
        EXPECT_FALSE(s.Open(*eng::AudioClip::Load(key), kRate)) << key;
        EXPECT_FALSE(s.open()) << key;
    }
}

TEST_F(Streams, AFileCutShortPlaysWhatIsThere) {
    // The last argument gives 100000 bytes of data, while the noise holds only 6000. The file was
    // this short when opened, so the 3000 frames present play without counting as damage.
    test::WritePcmWav(_assets.File("OST/Cut.wav"), Noise(3000, 16), kRate, 1, 16, 2 * 50000);
    AudioStream s;
    ASSERT_TRUE(s.Open(*eng::AudioClip::Load("OST/Cut"), kRate));
    EXPECT_EQ(Drain(s, 0).size(), 2u * 3000);
    EXPECT_FALSE(s.TakeDamage());
}

TEST_F(Streams, AFileThatShrinksWhilePlayingStopsWithoutALoop) {
    const fs::path path = _assets.File("OST/Going.wav");
    test::WritePcmWav(path, Noise(4 * AudioStream::kChunkFrames, 16), kRate, 1);
    AudioStream s;
    ASSERT_TRUE(s.Open(*eng::AudioClip::Load("OST/Going"), kRate));
    // Four mono chunks take 8 bytes per chunk frame. Removing 3 of those 8 leaves two and a half
    // chunks, so the data runs out in the middle of the third.
    fs::resize_file(path, fs::file_size(path) - 3 * AudioStream::kChunkFrames);
    size_t frames = static_cast<size_t>(s.frames());
    while (s.Next()) frames += static_cast<size_t>(s.frames());
    EXPECT_LT(frames, 4u * AudioStream::kChunkFrames);
    EXPECT_TRUE(s.TakeDamage());
    EXPECT_FALSE(s.TakeDamage()) << "told once";
    EXPECT_FALSE(s.Rewind()) << "a broken track is not looped";
}

// A streamed voice mixes exactly as the same clip decoded whole, through loops, a gain change, a
// pause and a stop.
TEST_F(Streams, TheMixOfAStreamedVoiceIsTheWholeClips) {
    const fs::path path = _assets.File("OST/Loop.wav");
    test::WritePcmWav(path, Noise(AudioStream::kChunkFrames * 2 + 99, 16), kRate, 1);
    std::vector<int16_t> whole;
    ASSERT_TRUE(eng::DecodeWhole(path.string(), kRate, whole));
    AudioStream s;
    ASSERT_TRUE(s.Open(*eng::AudioClip::Load("OST/Loop"), kRate));
    eng::SoftMixer a(kRate), b(kRate);
    const int va = a.Start(whole, true, 0.4f, true), vb = b.Start(s, true, 0.4f, true);
    ASSERT_GE(va, 0);
    ASSERT_GE(vb, 0);
    // A stream has a single read position, so a second voice on it is refused with a negative
    // number.
    EXPECT_LT(b.Start(s, true, 0.4f, true), 0) << "one voice a stream";
    std::vector<int16_t> outA(2 * 3000), outB(2 * 3000);
    // The block sizes differ so that mixing, loop points and chunk boundaries do not line up. The
    // buffers above hold the largest, 3000 stereo frames.
    const int blocks[] = {1024, 3000, 7, 2048, 1500, 3000, 3000, 1024};
    for (size_t i = 0; i < std::size(blocks); ++i) {
        // The comma puts both calls under the one condition, so the two mixers get each change
        // before the same block.
        if (i == 2) a.SetGain(va, 0.9f), b.SetGain(vb, 0.9f);
        if (i == 3) a.SetPaused(va, true), b.SetPaused(vb, true);
        if (i == 5) a.SetPaused(va, false), b.SetPaused(vb, false);
        if (i == 7) a.Stop(va), b.Stop(vb);
        a.Mix(outA.data(), blocks[i]);
        b.Mix(outB.data(), blocks[i]);
        // The whole buffers are compared. After a short block the tail still holds older output,
        // which had already matched.
        ASSERT_EQ(outA, outB) << "block " << i;
    }
    // Once the fade after Stop is over, the mixer no longer reads the stream. The stream is also
    // declared before the mixer, so it is destroyed after it.
    EXPECT_FALSE(b.Reads(s)) << "the stopped voice has faded";
}

}  // namespace
