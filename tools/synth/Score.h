#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A score is a small text file: a few header lines (tempo, loop, length, peak or gain, drive) and one or
// more voices, each followed by lines of notes. tools/README.md describes the syntax.
namespace synth {

enum class Wave { Square, Triangle, Sine, Noise };

// Times in seconds, sustain as a level from 0 to 1.
struct Envelope {
    double attack = 0.005;
    double decay = 0.08;
    double sustain = 0.7;
    double release = 0.08;
};

struct Vibrato {
    double rate = 0.0;   // Hz
    double depth = 0.0;  // semitones either side
    double delay = 0.0;  // seconds after the note starts
};

struct Echo {
    double delay = 0.0;  // beats; 0 is off
    double feedback = 0.0;
};

struct Note {
    double start = 0.0;   // beats from the start of the clip
    double length = 0.0;  // beats
    double pitch = 0.0;   // MIDI number (A4 = 69)
    std::optional<double> slideTo;
    double velocity = 1.0;
    int line = 0;
};

struct Voice {
    std::string name;
    Wave wave = Wave::Square;
    double duty = 0.5;
    double volume = 0.5;
    Envelope envelope;
    Vibrato vibrato;
    double gate = 1.0;       // share of the note held before its release starts
    double slideTime = 0.0;  // seconds a slide takes; 0 slides over the held part of the note
    double lowpass = 0.0;    // Hz, 12 dB per octave; 0 is off
    Echo echo;
    std::vector<Note> notes;
    double beats = 0.0;  // where the voice's cursor ended, rests included
    int line = 0;
};

struct Score {
    double tempo = 120.0;
    bool loop = false;
    std::optional<double> length;  // beats
    double peak = 0.9;             // the mix is normalised to this level...
    std::optional<double> gain;    // ...unless a fixed gain is set, so clips can share one level
    double drive = 0.0;            // soft-clip drive; 0 leaves the mix linear
    std::vector<Voice> voices;

    double SecondsPerBeat() const { return 60.0 / tempo; }
    // The clip's length in beats when it is set or implied (loops); empty for one-shots that
    // simply ring out.
    std::optional<double> LengthBeats() const;
};

class ScoreError : public std::runtime_error {
  public:
    ScoreError(int line, const std::string& message);
    int line() const { return line_; }
    // The message without the "line N: " prefix.
    const std::string& detail() const { return detail_; }

  private:
    int line_;
    std::string detail_;
};

// Throws ScoreError naming the first bad line.
Score ParseScore(std::string_view text);

// MIDI number of a note name such as "C4", "F#5" or "Eb3"; empty when it is not one.
std::optional<double> ParsePitch(std::string_view name);

}  // namespace synth
