/*
 * Feeds short score texts to the parser and checks the result: header and voice settings, the
 * notes laid out in beats, and the line and wording of each error. Well-formed scores are compared
 * field by field, while malformed ones run from a table in which each row must throw. Positions
 * and lengths are in beats, and pitches are semitone numbers with A4 at 69.
 */
#include <gtest/gtest.h>

#include "tools/synth/Score.h"

namespace {

using synth::ParsePitch;
using synth::ParseScore;
using synth::ScoreError;
using synth::Wave;

TEST(ScoreParse, ReadsHeaderVoicesAndNotes) {
    const auto score = ParseScore(R"(# a tiny tune
tempo 96
loop
peak 0.8
drive 1.5
voice lead square duty=0.25 vol=0.4 adsr=0.01,0.2,0.5,0.3 vibrato=5,0.2,0.1 gate=0.9 echo=3/4,0.3
  len=1/2 C#5 r Eb4:1 vel=0.5 [G4 A4]x2   # sharps are not comments
  C5>C6:1/2
voice kick sine vol=1 slidetime=0.05 lowpass=800
  C3>C1:9/2
)");
    EXPECT_DOUBLE_EQ(score.tempo, 96.0);
    EXPECT_TRUE(score.loop);
    EXPECT_DOUBLE_EQ(score.peak, 0.8);
    EXPECT_DOUBLE_EQ(score.drive, 1.5);
    ASSERT_EQ(score.voices.size(), 2u);

    const auto& lead = score.voices[0];
    EXPECT_EQ(lead.name, "lead");
    EXPECT_EQ(lead.wave, Wave::Square);
    EXPECT_DOUBLE_EQ(lead.duty, 0.25);
    EXPECT_DOUBLE_EQ(lead.volume, 0.4);
    EXPECT_DOUBLE_EQ(lead.envelope.attack, 0.01);
    EXPECT_DOUBLE_EQ(lead.envelope.decay, 0.2);
    EXPECT_DOUBLE_EQ(lead.envelope.sustain, 0.5);
    EXPECT_DOUBLE_EQ(lead.envelope.release, 0.3);
    EXPECT_DOUBLE_EQ(lead.vibrato.rate, 5.0);
    EXPECT_DOUBLE_EQ(lead.vibrato.depth, 0.2);
    EXPECT_DOUBLE_EQ(lead.vibrato.delay, 0.1);
    EXPECT_DOUBLE_EQ(lead.gate, 0.9);
    // The echo delay is written as a fraction of beats, so 3/4 reads as 0.75.
    EXPECT_DOUBLE_EQ(lead.echo.delay, 0.75);
    EXPECT_DOUBLE_EQ(lead.echo.feedback, 0.3);

    // The rest takes the default half beat set by len=1/2, which is why the second note starts at
    // 1.0 and not at 0.5. Eb4 still has full velocity because vel= comes after it.
    struct Expected {
        double start, length, pitch, velocity;
    };
    // The rest only moves the cursor; the repeat plays its body twice; vel= holds until changed.
    const Expected expected[] = {{0.0, 0.5, 73, 1.0}, {1.0, 1.0, 63, 1.0}, {2.0, 0.5, 67, 0.5},
                                 {2.5, 0.5, 69, 0.5}, {3.0, 0.5, 67, 0.5}, {3.5, 0.5, 69, 0.5},
                                 {4.0, 0.5, 72, 0.5}};
    // Fatal on a mismatch, because the loop below uses the parsed count to index the expected
    // table.
    ASSERT_EQ(lead.notes.size(), std::size(expected));
    for (std::size_t i = 0; i < lead.notes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(lead.notes[i].start, expected[i].start);
        EXPECT_DOUBLE_EQ(lead.notes[i].length, expected[i].length);
        EXPECT_DOUBLE_EQ(lead.notes[i].pitch, expected[i].pitch);
        EXPECT_DOUBLE_EQ(lead.notes[i].velocity, expected[i].velocity);
    }
    EXPECT_FALSE(lead.notes[0].slideTo.has_value());
    ASSERT_TRUE(lead.notes.back().slideTo.has_value());
    EXPECT_DOUBLE_EQ(*lead.notes.back().slideTo, 84.0);
    EXPECT_EQ(lead.notes.back().line, 8);
    // 0.5 for C#5, 0.5 for the rest, 1 for Eb4, 2 for the repeat and 0.5 for the slide make 4.5.
    // The kick's single note of 9/2 matches it, as voices in a loop must.
    EXPECT_DOUBLE_EQ(lead.beats, 4.5);

    const auto& kick = score.voices[1];
    EXPECT_EQ(kick.wave, Wave::Sine);
    EXPECT_DOUBLE_EQ(kick.slideTime, 0.05);
    EXPECT_DOUBLE_EQ(kick.lowpass, 800.0);
    ASSERT_EQ(kick.notes.size(), 1u);
    EXPECT_DOUBLE_EQ(*kick.notes[0].slideTo, 24.0);
}

// One pass of the outer body is 1 + 3 × 1 + 2 = 6 beats, since a note without a length lasts one
// beat; two passes give 12.
TEST(ScoreParse, NestedRepeatsExpandInOrder) {
    const auto score = ParseScore("voice v triangle\n[C4 [D4]x3 E4:2]x2\n");
    std::vector<double> pitches;
    for (const auto& n : score.voices[0].notes) pitches.push_back(n.pitch);
    EXPECT_EQ(pitches, (std::vector<double>{60, 62, 62, 62, 64, 60, 62, 62, 62, 64}));
    EXPECT_DOUBLE_EQ(score.voices[0].beats, 12.0);
}

// The octave number belongs to the letter and the accidental is applied afterwards, so Cb4 falls
// to 59, below C4, and B#3 rises to 60, the same pitch as C4.
TEST(ScoreParse, PitchNames) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"A4", 69},           {"C4", 60},
        {"c4", 60},           {"C#5", 73},
        {"Eb3", 51},          {"Cb4", 59},
        {"B#3", 60},          {"C0", 12},
        {"C10", 132},         {"H4", std::nullopt},
        {"C", std::nullopt},  {"C11", std::nullopt},
        {"C#", std::nullopt}, {"E4x", std::nullopt},
        {"", std::nullopt}};
    for (const auto& [name, pitch] : cases) EXPECT_EQ(ParsePitch(name), pitch) << name;
}

TEST(ScoreParse, MalformedLinesNameTheirLine) {
    struct Case {
        const char* text;
        int line;
        const char* fragment;
    };
    const Case cases[] = {
        {"tempo 120\nC4 D4\n", 2, "notes before any voice"},
        {"voice a sqare\n", 1, "unknown wave 'sqare'"},
        {"voice a\n", 1, "needs a name and a wave"},
        {"voice a square\nvoice a sine\n", 2, "defined twice"},
        {"voice a square duty=0.99\n", 1, "duty 0.99 is out of range"},
        {"voice a square adsr=0.1,0.2\n", 1, "'adsr' takes 4 values"},
        {"voice a square wobble=3\n", 1, "unknown voice setting 'wobble'"},
        {"voice a square\n\nC4 Q4 D4\n", 3, "'Q4' is not a note"},
        {"voice a square\nC4:0\n", 2, "duration must be positive"},
        {"voice a square\nC4:x\n", 2, "bad duration 'x'"},
        {"voice a square\nC4:1/0\n", 2, "bad duration '1/0'"},
        {"voice a square\nC4>Z9\n", 2, "bad slide target"},
        {"voice a square\n[C4 D4\n", 2, "'[' is not closed"},
        {"voice a square\nC4 ]x2\n", 2, "']' without a matching '['"},
        {"voice a square\n[C4]x0\n", 2, "bad repeat count"},
        {"voice a square\n[C4]y2\n", 2, "a repeat is written ]xN"},
        {"tempo fast\n", 1, "bad tempo 'fast'"},
        {"tempo 0\n", 1, "out of range"},
        {"gain 0\n", 1, "gain 0 is out of range"},
        {"loop 4\n", 1, "'loop' takes no value"},
        {"", 1, "no voice"},
        {"loop\nvoice a square\nC4:4\nvoice b sine\nC3:3\n", 4, "voice 'b' lasts 3 beats but the loop is 4"},
        {"loop\nlength 4\nvoice a square\nC4:5\n", 3, "voice 'a' lasts 5 beats but the loop is 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ParseScore(c.text);
            // Reached only if nothing was thrown. It records a failure without leaving the loop,
            // so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const ScoreError& e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_NE(e.detail().find(c.fragment), std::string::npos) << e.detail();
            // Searching backwards from position 0 can match only at the very start, so this checks
            // that the message begins with its line prefix.
            EXPECT_EQ(std::string(e.what()).rfind("line " + std::to_string(c.line) + ": ", 0), 0u)
                << e.what();
        }
    }
}

// Three nested repeats of 100 would turn one short line into a million notes.
TEST(ScoreParse, RunawayRepeatsAreRefused) {
    EXPECT_THROW(ParseScore("voice a square\n[[[C4]x100]x100]x100\n"), ScoreError);
}

}  // namespace
