/*
 * Turns score text into a Score and throws ScoreError at the first problem. ParseScore hands the
 * text to a Parser, which clears each line of comments and outer blanks, then treats what remains
 * as a setting, a voice header or notes. Notes go to the voice declared last and are placed by a
 * running beat count kept in that voice, so a voice line has to come before its notes. The default
 * note length and velocity live in the parser and carry from line to line until the next voice.
 * After the last line, a looping score is checked for voices that end together.
 */
#include "tools/synth/Score.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>

namespace synth {

namespace {

// Limits one bracket. Nested brackets multiply, so two levels can still ask for 256 * 256 = 65536
// passes.
constexpr int kMaxRepeat = 256;
constexpr std::size_t kMaxNotes = 100000;  // keeps nested repeats from running away
// Beats are summed as doubles, so totals that should match can differ in the last digits: ten
// notes of 0.1 end at 0.9999999999999999, not 1.
constexpr double kBeatTolerance = 1e-9;

// Carriage returns count as blanks, so lines ending in "\r\n" parse like the rest. The result is a
// view into the caller's text.
std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// '#' starts a comment only at the start of a word, so sharps like C#5 survive.
std::string_view StripComment(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '#' && (i == 0 || s[i - 1] == ' ' || s[i - 1] == '\t')) return s.substr(0, i);
    }
    return s;
}

// A run of blanks is one separator, so no word is empty. The words are views and last only as long
// as the text behind s.
std::vector<std::string_view> SplitWords(std::string_view s) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        std::size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
        if (j > i) words.push_back(s.substr(i, j - i));
        i = j;
    }
    return words;
}

// Unlike SplitWords, this keeps empty parts: "0.1,,0.5" gives three and an empty string gives one.
// A missing value therefore still counts as a value here, and then fails in ParseDecimal.
std::vector<std::string_view> SplitList(std::string_view s) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto comma = s.find(',', start);
        parts.push_back(
            s.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return parts;
}

std::optional<double> ParseDecimal(std::string_view s) {
    if (s.empty()) return std::nullopt;
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars stops at the first character it cannot use, so the pointer check is what turns
    // away "1.5x". It also reads "inf" and "nan", and a NaN would pass a range check made of < and
    // >, hence isfinite.
    if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// "1", "0.5", "3/4": beats and the like may be written as fractions.
std::optional<double> ParseNumber(std::string_view s) {
    // The split is at the first slash, so "3/4/2" fails: "4/2" is not a decimal.
    const auto slash = s.find('/');
    if (slash == std::string_view::npos) return ParseDecimal(s);
    const auto num = ParseDecimal(s.substr(0, slash));
    const auto den = ParseDecimal(s.substr(slash + 1));
    if (!num || !den || *den == 0.0) return std::nullopt;
    return *num / *den;
}

// Good for one run, since Run moves the finished score out. line_ is the line being read, for
// error messages; length_ and velocity_ are the defaults that notes take.
class Parser {
  public:
    Score Run(std::string_view text) {
        int lineNo = 0;
        std::size_t pos = 0;
        while (pos <= text.size()) {
            const auto end = text.find('\n', pos);
            std::string_view line =
                text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
            ++lineNo;
            line_ = lineNo;
            line = StripComment(line);
            line = Trim(line);
            if (!line.empty()) ParseLine(line);
            // A last line without a newline has been parsed by this point. Empty text counts as
            // one blank line.
            if (end == std::string_view::npos) break;
            pos = end + 1;
        }
        Finish();
        return std::move(score_);
    }

  private:
    // Does not return, so callers can use a checked optional straight after it.
    [[noreturn]] void Fail(const std::string& message) const { throw ScoreError(line_, message); }

    double Number(std::string_view s, std::string_view what) const {
        const auto v = ParseNumber(s);
        if (!v) Fail("bad " + std::string(what) + " '" + std::string(s) + "'");
        return *v;
    }

    // Both bounds are allowed values. The message quotes the number as written: "tempo 10 is out
    // of range (20 to 400)".
    double NumberIn(std::string_view s, std::string_view what, double lo, double hi) const {
        const double v = Number(s, what);
        if (v < lo || v > hi) {
            Fail(std::string(what) + " " + std::string(s) + " is out of range (" + Format(lo) + " to " +
                 Format(hi) + ")");
        }
        return v;
    }

    static std::string Format(double v) {
        // to_string writes six decimals, so 400 becomes "400.000000". Stripping zeros stops at the
        // point, which keeps the zeros of 400 itself, and then the point is dropped.
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    }

    // Run passes a trimmed line that is not empty, so words[0] exists. Settings are matched before
    // notes and may also follow a voice; a repeated one replaces the earlier value.
    void ParseLine(std::string_view line) {
        const auto words = SplitWords(line);
        const std::string_view key = words[0];
        auto single = [&](std::string_view what) {
            if (words.size() != 2) Fail("'" + std::string(what) + "' takes one value");
            return words[1];
        };
        if (key == "tempo") {
            score_.tempo = NumberIn(single("tempo"), "tempo", 20.0, 400.0);
        } else if (key == "loop") {
            if (words.size() != 1) Fail("'loop' takes no value");
            score_.loop = true;
        } else if (key == "length") {
            const double v = Number(single("length"), "length");
            if (v <= 0.0) Fail("length must be positive");
            score_.length = v;
        } else if (key == "peak") {
            score_.peak = NumberIn(single("peak"), "peak", 0.01, 1.0);
        } else if (key == "gain") {
            score_.gain = NumberIn(single("gain"), "gain", 0.001, 100.0);
        } else if (key == "drive") {
            score_.drive = NumberIn(single("drive"), "drive", 0.0, 20.0);
        } else if (key == "voice") {
            ParseVoice(words);
        } else {
            if (score_.voices.empty()) Fail("notes before any voice: '" + std::string(key) + "'");
            ParseNotes(line);
        }
    }

    // Builds the voice aside and appends it once its settings have parsed. Settings left out keep
    // the defaults in the Voice struct.
    void ParseVoice(const std::vector<std::string_view>& words) {
        if (words.size() < 3) Fail("a voice needs a name and a wave: voice <name> <wave> [key=value ...]");
        Voice v;
        v.line = line_;
        v.name = std::string(words[1]);
        for (const auto& other : score_.voices) {
            if (other.name == v.name) Fail("voice '" + v.name + "' is defined twice");
        }
        const std::string_view wave = words[2];
        if (wave == "square") {
            v.wave = Wave::Square;
        } else if (wave == "triangle") {
            v.wave = Wave::Triangle;
        } else if (wave == "sine") {
            v.wave = Wave::Sine;
        } else if (wave == "noise") {
            v.wave = Wave::Noise;
        } else {
            Fail("unknown wave '" + std::string(wave) + "' (square, triangle, sine or noise)");
        }
        for (std::size_t i = 3; i < words.size(); ++i) {
            const auto eq = words[i].find('=');
            if (eq == std::string_view::npos)
                Fail("voice setting '" + std::string(words[i]) + "' is not key=value");
            const auto k = words[i].substr(0, eq);
            const auto value = words[i].substr(eq + 1);
            // For the settings that take several values. The others parse the whole text, so
            // "vol=0.5,0.6" fails as a bad number.
            const auto list = SplitList(value);
            auto needCount = [&](std::size_t lo, std::size_t hi) {
                if (list.size() < lo || list.size() > hi) {
                    Fail("'" + std::string(k) + "' takes " +
                         (lo == hi ? std::to_string(lo) : std::to_string(lo) + " or " + std::to_string(hi)) +
                         " values separated by commas");
                }
            };
            if (k == "duty") {
                v.duty = NumberIn(value, "duty", 0.05, 0.95);
            } else if (k == "vol") {
                v.volume = NumberIn(value, "vol", 0.0, 4.0);
            } else if (k == "adsr") {
                needCount(4, 4);
                v.envelope.attack = NumberIn(list[0], "attack", 0.0, 10.0);
                v.envelope.decay = NumberIn(list[1], "decay", 0.0, 10.0);
                v.envelope.sustain = NumberIn(list[2], "sustain", 0.0, 1.0);
                v.envelope.release = NumberIn(list[3], "release", 0.0, 10.0);
            } else if (k == "vibrato") {
                needCount(2, 3);
                v.vibrato.rate = NumberIn(list[0], "vibrato rate", 0.0, 40.0);
                v.vibrato.depth = NumberIn(list[1], "vibrato depth", 0.0, 12.0);
                if (list.size() == 3) v.vibrato.delay = NumberIn(list[2], "vibrato delay", 0.0, 10.0);
            } else if (k == "gate") {
                v.gate = NumberIn(value, "gate", 0.01, 1.0);
            } else if (k == "slidetime") {
                v.slideTime = NumberIn(value, "slidetime", 0.0, 10.0);
            } else if (k == "lowpass") {
                // The 0 that means off lies below this range, so the filter is turned off by
                // leaving the setting out. The same goes for the echo delay.
                v.lowpass = NumberIn(value, "lowpass", 20.0, 20000.0);
            } else if (k == "echo") {
                needCount(2, 2);
                v.echo.delay = Number(list[0], "echo delay");
                if (v.echo.delay <= 0.0) Fail("echo delay must be positive");
                v.echo.feedback = NumberIn(list[1], "echo feedback", 0.0, 0.9);
            } else {
                Fail("unknown voice setting '" + std::string(k) +
                     "' (duty, vol, adsr, vibrato, gate, slidetime, lowpass, echo)");
            }
        }
        score_.voices.push_back(std::move(v));
        // A len= or vel= from the previous voice must not leak into this one.
        length_ = 1.0;
        velocity_ = 1.0;
    }

    // Brackets may touch their neighbours ("[C4 E4]x2"), so split them off before the words.
    static std::vector<std::string> Tokens(std::string_view line) {
        // '[' gets blanks on both sides but ']' only before it, so a repeat count stays attached:
        // "[C4 E4]x2" becomes "[", "C4", "E4" and "]x2".
        std::string spaced;
        for (char c : line) {
            if (c == '[') {
                spaced += " [ ";
            } else if (c == ']') {
                spaced += " ]";
            } else {
                spaced += c;
            }
        }
        // The tokens are copies, because views into spaced would dangle once this returns.
        std::vector<std::string> tokens;
        for (auto w : SplitWords(spaced)) tokens.emplace_back(w);
        return tokens;
    }

    // Each line is a sequence of its own, so a bracket has to close on the line that opens it.
    void ParseNotes(std::string_view line) {
        const auto tokens = Tokens(line);
        std::size_t i = 0;
        Sequence(tokens, i, 0);
        if (i != tokens.size()) Fail("']' without a matching '['");
    }

    // Plays tokens from i until a closing bracket (left at i) or the end of the line.
    void Sequence(const std::vector<std::string>& tokens, std::size_t& i, int depth) {
        while (i < tokens.size()) {
            const std::string& t = tokens[i];
            if (t.front() == ']') {
                if (depth == 0) Fail("']' without a matching '['");
                return;
            }
            if (t == "[") {
                const std::size_t bodyStart = ++i;
                // Play the body once to find where it ends, then again for each repeat.
                Sequence(tokens, i, depth + 1);
                if (i == tokens.size()) Fail("'[' is not closed on this line");
                const std::string& close = tokens[i];
                // The body has already played once, so a bare "]" needs nothing more and no count
                // below 1 could be honoured.
                int count = 1;
                if (close.size() > 1) {
                    if (close[1] != 'x') Fail("a repeat is written ]xN, not '" + close + "'");
                    // ParseDecimal rather than ParseNumber, so a fraction such as "4/2" is not a
                    // count. The floor test refuses 2.5, and the range is checked before the cast
                    // to int.
                    const auto n = ParseDecimal(std::string_view(close).substr(2));
                    if (!n || *n != std::floor(*n) || *n < 1 || *n > kMaxRepeat) {
                        Fail("bad repeat count '" + close + "' (1 to " + std::to_string(kMaxRepeat) + ")");
                    }
                    count = static_cast<int>(*n);
                }
                // Starts at 1 for the pass already played, so x3 runs the body twice more. The
                // replays move j and leave i on the closing bracket. Defaults changed inside the
                // body carry into the next pass: with a default length of 1, "[C4 len=2 D4]x2"
                // plays the first C4 for 1 beat and the second for 2.
                for (int r = 1; r < count; ++r) {
                    std::size_t j = bodyStart;
                    Sequence(tokens, j, depth + 1);
                }
                ++i;
                continue;
            }
            Token(t);
            ++i;
        }
    }

    // Handles a change of defaults, a rest or a note. At the start of a voice, "len=1/2 C4 r E4:1"
    // puts C4 at beat 0, rests until beat 1 and holds E4 from 1 to 2, leaving v.beats at 2.
    void Token(std::string_view t) {
        // ParseLine refuses notes until there is a voice, so back() is valid.
        Voice& v = score_.voices.back();
        if (t.starts_with("len=")) {
            length_ = Number(t.substr(4), "length");
            if (length_ <= 0.0) Fail("length must be positive");
            return;
        }
        if (t.starts_with("vel=")) {
            velocity_ = NumberIn(t.substr(4), "velocity", 0.0, 4.0);
            return;
        }
        std::string_view head = t;
        double length = length_;
        // A duration after the colon applies to this token alone and leaves length_ as it was. In
        // "C5>C6:1" it covers the whole slide.
        if (const auto colon = t.find(':'); colon != std::string_view::npos) {
            head = t.substr(0, colon);
            length = Number(t.substr(colon + 1), "duration");
            if (length <= 0.0) Fail("duration must be positive in '" + std::string(t) + "'");
        }
        if (head == "r" || head == "-") {
            v.beats += length;
            return;
        }
        Note n;
        n.start = v.beats;
        n.length = length;
        n.velocity = velocity_;
        n.line = line_;
        const auto arrow = head.find('>');
        // Without an arrow, find gives npos and substr takes all of head.
        const auto from = ParsePitch(head.substr(0, arrow));
        if (!from) Fail("'" + std::string(t) + "' is not a note (like C4, F#5:1/2, C5>C6:1) or a rest (r:1)");
        n.pitch = *from;
        if (arrow != std::string_view::npos) {
            const auto to = ParsePitch(head.substr(arrow + 1));
            if (!to) Fail("bad slide target in '" + std::string(t) + "'");
            n.slideTo = *to;
        }
        // Counted per voice.
        if (v.notes.size() >= kMaxNotes) Fail("too many notes (repeats nested too deep?)");
        v.notes.push_back(n);
        v.beats += length;
    }

    // Makes the checks that need the whole score. The voices of a one-shot may end at different
    // beats; those of a loop may not.
    void Finish() {
        if (score_.voices.empty()) throw ScoreError(line_, "the score has no voice");
        if (!score_.loop) return;
        double longest = 0.0;
        for (const auto& v : score_.voices) longest = std::max(longest, v.beats);
        // A set length wins. Without one the longest voice defines the loop, so with voices of 16
        // and 15 beats the error names the one with 15.
        const double loopBeats = score_.length.value_or(longest);
        if (loopBeats <= 0.0) throw ScoreError(line_, "a looping score needs notes or a length");
        // A voice that stops short or runs on past the loop is almost always a miscounted bar.
        for (const auto& v : score_.voices) {
            if (std::abs(v.beats - loopBeats) > kBeatTolerance) {
                // Points at the line that declares the voice, not at the last line read.
                throw ScoreError(v.line, "voice '" + v.name + "' lasts " + Format(v.beats) +
                                             " beats but the loop is " + Format(loopBeats));
            }
        }
    }

    Score score_;
    int line_ = 0;
    double length_ = 1.0;
    double velocity_ = 1.0;
};

}  // namespace

// what() carries the line prefix, while detail_ keeps the bare message for callers that print the
// line number their own way.
ScoreError::ScoreError(int line, const std::string& message)
    : std::runtime_error("line " + std::to_string(line) + ": " + message), line_(line), detail_(message) {}

// For loops this has to follow the same rule as Parser::Finish, which checked the voices against
// that length. A set length holds for one-shots too.
std::optional<double> Score::LengthBeats() const {
    if (length) return length;
    if (!loop) return std::nullopt;
    double longest = 0.0;
    for (const auto& v : voices) longest = std::max(longest, v.beats);
    return longest;
}

std::optional<double> ParsePitch(std::string_view name) {
    // Makes name[1] below valid; a lone "C" has no octave and is refused.
    if (name.size() < 2) return std::nullopt;
    // Semitones above C, because octave numbers change at C; A and B are therefore the highest in
    // their octave.
    static constexpr int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    // Lower case is accepted, and position tells the two meanings of 'b' apart: "bb3" is the note
    // B, flattened, in octave 3.
    const char letter = static_cast<char>(name[0] >= 'a' ? name[0] - 'a' + 'A' : name[0]);
    if (letter < 'A' || letter > 'G') return std::nullopt;
    int semitone = kSemitone[letter - 'A'];
    std::size_t i = 1;
    if (name[i] == '#') {
        ++semitone;
        ++i;
    } else if (name[i] == 'b') {
        --semitone;
        ++i;
    }
    const auto octave = name.substr(i);
    int oct = 0;
    const auto [ptr, ec] = std::from_chars(octave.data(), octave.data() + octave.size(), oct);
    if (octave.empty() || ec != std::errc() || ptr != octave.data() + octave.size()) return std::nullopt;
    if (oct < 0 || oct > 10) return std::nullopt;
    // C4 is 12 * 5 + 0 = 60 and A4 is 60 + 9 = 69. Cb4 keeps its written octave and comes out as
    // 59, the same pitch as B3.
    return 12.0 * (oct + 1) + semitone;
}

// Takes a new Parser per call, so no defaults or voices carry over between scores.
Score ParseScore(std::string_view text) {
    return Parser().Run(text);
}

}  // namespace synth
