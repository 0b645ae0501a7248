/*
 * Turns a parsed score into samples. The clip length is settled first; then each voice is rendered
 * into a buffer of its own, filtered, echoed and added to the mix. In a loop, whatever rings past
 * the end is folded back onto the start, while a one-shot is cut there and faded. Level, drive and
 * the soft knee are applied to the finished mix, and ToPcm16 converts the result to 16 bits. Note
 * timing comes from one function for both measuring and rendering, so the buffers fit what is
 * written into them.
 */
#include "tools/synth/Render.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace synth {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kMinEdge = 0.002;         // seconds; shorter edges click
constexpr double kVibratoRampIn = 0.15;    // seconds for the vibrato to reach its depth
constexpr double kEchoFloor = 1e-3;        // echoes quieter than this are dropped
constexpr double kOneShotFadeOut = 0.004;  // seconds; a cut one-shot must not end on a step
constexpr uint32_t kNoiseSeed = 0x5EEDu;
constexpr double kKnee = 0.9;

// Fixed-seed generator, so a score renders to the same bytes on every run and machine.
class Noise {
  public:
    // A zero state would stay zero through every shift and xor, so a zero seed is replaced by 1.
    explicit Noise(uint32_t seed) : state_(seed ? seed : 1u) {}
    double Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // The divisor is half the largest 32-bit value, which maps the state to the range from -1
        // to 1.
        return static_cast<double>(state_) / 2147483647.5 - 1.0;
    }

  private:
    uint32_t state_;
};

// Band-limited step correction for the square's edges; t and dt in cycles.
double PolyBlep(double t, double dt) {
    if (t < dt) {
        const double x = t / dt;
        return x + x - x * x - 1.0;
    }
    if (t > 1.0 - dt) {
        const double x = (t - 1.0) / dt;
        return x * x + x + x + 1.0;
    }
    return 0.0;
}

double Frequency(double pitch) {
    // Pitch 69 is 440 Hz and 12 semitones double it, so 81 is 880 Hz.
    return 440.0 * std::exp2((pitch - 69.0) / 12.0);
}

std::size_t SampleAt(double seconds) {
    return static_cast<std::size_t>(std::llround(seconds * kSampleRate));
}

struct NoteTiming {
    std::size_t start;
    std::size_t hold;     // samples before the release starts
    std::size_t release;  // samples of release
};

NoteTiming Timing(const Score& score, const Voice& voice, const Note& note) {
    const double spb = score.SecondsPerBeat();
    NoteTiming t;
    t.start = SampleAt(note.start * spb);
    // At least one sample, because the hold time becomes a divisor when a slide has no time of its
    // own. One beat at 120 bpm with gate 0.5 holds for 0.25 s.
    t.hold = std::max<std::size_t>(1, SampleAt(note.length * spb * voice.gate));
    t.release = SampleAt(std::max(voice.envelope.release, kMinEdge));
    return t;
}

// The attack is a straight line and the decay a squared curve that drops fast and then settles.
// Halfway through the decay to a sustain of 0.5, the level is 0.5 + 0.5 × 0.25 = 0.625.
double EnvelopeLevel(const Envelope& e, double t) {
    const double attack = std::max(e.attack, kMinEdge);
    if (t < attack) return t / attack;
    const double decay = std::max(e.decay, kMinEdge);
    if (t < attack + decay) {
        const double x = 1.0 - (t - attack) / decay;
        return e.sustain + (1.0 - e.sustain) * x * x;
    }
    return e.sustain;
}

// Adds one note into the voice's buffer (which is long enough for its release).
void RenderNote(const Score& score, const Voice& voice, const Note& note, Noise& noise,
                std::vector<double>& out) {
    const NoteTiming tm = Timing(score, voice, note);
    const double holdSeconds = static_cast<double>(tm.hold) / kSampleRate;
    const double releaseSeconds = static_cast<double>(tm.release) / kSampleRate;
    // The release starts from the level actually reached, so a note let go during its attack or
    // decay does not jump.
    const double offLevel = EnvelopeLevel(voice.envelope, holdSeconds);
    const double slideSeconds = voice.slideTime > 0.0 ? voice.slideTime : holdSeconds;
    // Without slide or vibrato the frequency is constant, which saves an exponential per sample.
    const bool steady = !note.slideTo && voice.vibrato.rate <= 0.0;
    const double steadyStep = Frequency(note.pitch) / kSampleRate;
    const double gain = voice.volume * note.velocity;

    double phase = 0.0;
    double noisePrev = 0.0;
    double noiseNext = noise.Next();
    for (std::size_t i = 0; i < tm.hold + tm.release; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        double level;
        if (i < tm.hold) {
            level = EnvelopeLevel(voice.envelope, t);
        } else {
            const double x = 1.0 - (t - holdSeconds) / releaseSeconds;
            level = offLevel * x * x;
        }
        double step = steadyStep;
        if (!steady) {
            double pitch = note.pitch;
            // The slide is linear in semitones and stays on its target once the slide time is
            // over, through the release as well.
            if (note.slideTo) pitch += (*note.slideTo - note.pitch) * std::min(1.0, t / slideSeconds);
            const Vibrato& vib = voice.vibrato;
            if (vib.rate > 0.0 && t > vib.delay) {
                const double since = t - vib.delay;
                pitch +=
                    vib.depth * std::min(1.0, since / kVibratoRampIn) * std::sin(kTwoPi * vib.rate * since);
            }
            step = Frequency(pitch) / kSampleRate;
        }
        // With a step of at most one cycle, the single subtraction at the end of the loop is
        // enough to bring the phase back below 1.
        step = std::min(step, 1.0);

        double value = 0.0;
        switch (voice.wave) {
            case Wave::Square: {
                // With duty 0.25 the raw wave averages -0.5; taking that away gives levels of 1.5
                // and -0.5, which average zero.
                value = (phase < voice.duty ? 1.0 : -1.0) - (2.0 * voice.duty - 1.0);  // without its DC
                value += PolyBlep(phase, step);
                // Shifts the phase so that the falling edge at the duty point lands on 0, where
                // the correction expects an edge.
                value -= PolyBlep(std::fmod(phase + 1.0 - voice.duty, 1.0), step);
                break;
            }
            case Wave::Triangle:
                value = 4.0 * std::abs(phase - 0.5) - 1.0;
                break;
            case Wave::Sine:
                value = std::sin(kTwoPi * phase);
                break;
            case Wave::Noise:
                // The note sets how fast the noise moves: low notes rumble, high ones hiss.
                value = noisePrev + (noiseNext - noisePrev) * phase;
                break;
        }
        // Added rather than assigned, since a note's release may overlap the notes after it.
        out[tm.start + i] += gain * level * value;

        phase += step;
        if (phase >= 1.0) {
            phase -= 1.0;
            if (voice.wave == Wave::Noise) {
                noisePrev = noiseNext;
                noiseNext = noise.Next();
            }
        }
    }
}

// Leaves the signal alone up to the knee and bends anything louder smoothly under full scale,
// so a fixed gain can never clip.
double SoftKnee(double x) {
    const double m = std::abs(x);
    if (m <= kKnee) return x;
    // The curve leaves the knee with slope 1, so the join has no corner. A peak of 1.2 becomes 0.9
    // + 0.1 × tanh(3), about 0.9995.
    const double bent = kKnee + (1.0 - kKnee) * std::tanh((m - kKnee) / (1.0 - kKnee));
    return std::copysign(bent, x);
}

std::size_t EchoDelay(const Score& score, const Voice& voice) {
    if (voice.echo.delay <= 0.0 || voice.echo.feedback <= 0.0) return 0;
    // Zero means no echo to the callers, so a very short delay is raised to one sample.
    return std::max<std::size_t>(1, SampleAt(voice.echo.delay * score.SecondsPerBeat()));
}

std::size_t EchoTail(const Score& score, const Voice& voice) {
    const std::size_t delay = EchoDelay(score, voice);
    if (delay == 0) return 0;
    // Counts the repeats until the echo falls under the floor: a feedback of 0.4 needs 7.5,
    // rounded up to 8. This relies on a feedback below 1.
    const double repeats = std::ceil(std::log(kEchoFloor) / std::log(voice.echo.feedback));
    return delay * static_cast<std::size_t>(repeats);
}

std::size_t FilterTail(const Voice& voice) {
    // Leaves twenty time constants for the filter to die away, about 4 ms at 800 Hz.
    return voice.lowpass > 0.0 ? SampleAt(20.0 / (kTwoPi * voice.lowpass)) + 1 : 0;
}

// Everything the voice sounds, from its first note to the end of its last echo.
std::vector<double> RenderVoice(const Score& score, const Voice& voice, uint32_t seed) {
    std::size_t end = 0;
    for (const auto& note : voice.notes) {
        const NoteTiming tm = Timing(score, voice, note);
        end = std::max(end, tm.start + tm.hold + tm.release);
    }
    if (end == 0) return {};
    std::vector<double> out(end + FilterTail(voice) + EchoTail(score, voice), 0.0);
    // One generator runs through all the voice's notes, so successive noise hits differ from each
    // other.
    Noise noise(seed);
    for (const auto& note : voice.notes) RenderNote(score, voice, note, noise, out);

    if (voice.lowpass > 0.0) {
        // Two one-pole stages: gentle enough to keep squares lively, steep enough to take the fizz off.
        const double a = 1.0 - std::exp(-kTwoPi * voice.lowpass / kSampleRate);
        double y1 = 0.0;
        double y2 = 0.0;
        for (double& x : out) {
            y1 += a * (x - y1);
            y2 += a * (y1 - y2);
            x = y2;
        }
    }
    if (const std::size_t delay = EchoDelay(score, voice)) {
        // Runs forward in place, so each sample reads one that already holds its own echoes. With
        // feedback 0.4 a single pass yields repeats at 0.4, 0.16, 0.064 and so on.
        for (std::size_t i = delay; i < out.size(); ++i) out[i] += voice.echo.feedback * out[i - delay];
    }
    return out;
}

// The tails added here must match the buffer size in RenderVoice, or a one-shot without a set
// length would be cut early or end in padding.
std::size_t RingOutSamples(const Score& score) {
    std::size_t end = 0;
    for (const auto& voice : score.voices) {
        for (const auto& note : voice.notes) {
            const NoteTiming tm = Timing(score, voice, note);
            end = std::max(end, tm.start + tm.hold + tm.release + FilterTail(voice) + EchoTail(score, voice));
        }
    }
    return end;
}

}  // namespace

std::size_t ClipSamples(const Score& score) {
    if (const auto beats = score.LengthBeats()) return SampleAt(*beats * score.SecondsPerBeat());
    return RingOutSamples(score);
}

std::vector<float> RenderMix(const Score& score) {
    const std::size_t length = ClipSamples(score);
    std::vector<double> mix(length, 0.0);
    if (length == 0) return {};
    for (std::size_t v = 0; v < score.voices.size(); ++v) {
        // Each voice has its own seed, so two noise voices do not play the same noise.
        const auto buffer =
            RenderVoice(score, score.voices[v], kNoiseSeed + 7919u * static_cast<uint32_t>(v));
        if (score.loop) {
            // The modulo also handles a tail longer than the clip, which wraps round more than
            // once.
            for (std::size_t i = 0; i < buffer.size(); ++i) mix[i % length] += buffer[i];
        } else {
            for (std::size_t i = 0; i < std::min(length, buffer.size()); ++i) mix[i] += buffer[i];
        }
    }
    if (!score.loop) {
        const std::size_t fade = std::min(length, SampleAt(kOneShotFadeOut));
        // Works backwards from the last sample, which becomes exactly 0.
        for (std::size_t i = 0; i < fade; ++i) mix[length - 1 - i] *= static_cast<double>(i) / fade;
    }

    double scale = score.gain.value_or(0.0);
    if (!score.gain) {
        double peak = 0.0;
        for (double x : mix) peak = std::max(peak, std::abs(x));
        // A silent mix has no peak to divide by and stays silent.
        scale = peak > 0.0 ? 1.0 / peak : 0.0;
    }
    const double level = score.gain ? 1.0 : score.peak;
    const double drive = score.drive;
    // Dividing by tanh(drive) brings 1 back to 1: with drive 3 a sample of 0.5 rises to about
    // 0.91.
    const double driveNorm = drive > 0.0 ? std::tanh(drive) : 1.0;
    std::vector<float> out(length, 0.0f);
    for (std::size_t i = 0; i < length; ++i) {
        double x = mix[i] * scale;
        // Drive pushes the quiet parts up; a full-scale sample stays at full scale.
        if (drive > 0.0) x = std::tanh(drive * x) / driveNorm;
        out[i] = static_cast<float>(SoftKnee(x * level));
    }
    return out;
}

std::vector<int16_t> ToPcm16(const std::vector<float>& mix) {
    std::vector<int16_t> pcm(mix.size());
    for (std::size_t i = 0; i < mix.size(); ++i) {
        const double x = std::clamp(static_cast<double>(mix[i]), -1.0, 1.0);
        // Scaling by 32767 keeps both signs symmetrical, so -1 becomes -32767. Halves round away
        // from zero: 0.5 gives 16383.5 and then 16384.
        pcm[i] = static_cast<int16_t>(std::lround(x * 32767.0));
    }
    return pcm;
}

}  // namespace synth
