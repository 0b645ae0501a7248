/*
 * Adds up to kVoices playing sounds, frame by frame, into one limited 16-bit stereo signal. Start
 * fills a free voice and returns an id; the other calls look that id up through Find and mostly
 * just set targets or flags. Mix does the work: it ramps each gain, pulls samples, calls Refill
 * when a voice's data runs out, and frees voices that ended or finished fading. Because a stopped
 * voice still reads its data until its fade is over, Reads must be false before a clip or stream
 * is released.
 */
#include "engine/audio/SoftMixer.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioStream.h"

namespace eng {

namespace {
// Ids carry the voice index in the low byte and a generation above it, so a stale id never
// reaches a reused voice.
constexpr int kIndexBits = 8;
static_assert(SoftMixer::kVoices <= (1 << kIndexBits));

// Passes levels up to the knee unchanged and bends the rest with tanh, which starts at slope 1, so
// there is no corner at the knee, and flattens out towards kCeiling. An input of 1.0 gives 0.7 +
// 0.15 * tanh(2), about 0.845.
float SoftClip(float s) {
    const float a = std::fabs(s);
    if (a <= SoftMixer::kKnee) return s;
    constexpr float span = SoftMixer::kCeiling - SoftMixer::kKnee;
    const float c = SoftMixer::kKnee + span * std::tanh((a - SoftMixer::kKnee) / span);
    return s < 0.0f ? -c : c;
}
}  // namespace

// At 44100 Hz a ramp step is about 0.0045, so a full 0 to 1 change takes some 220 frames and
// smaller ones proportionally less. Attack and release are one-pole coefficients with time
// constants of 1 ms and 150 ms.
SoftMixer::SoftMixer(int rate)
    : _rate(rate),
      _rampStep(1.0f / (kRampSeconds * static_cast<float>(rate))),
      _attack(1.0f - std::exp(-1.0f / (0.001f * static_cast<float>(rate)))),
      _release(1.0f - std::exp(-1.0f / (0.15f * static_cast<float>(rate)))),
      _voices(kVoices) {}

SoftMixer::Voice* SoftMixer::Find(int id) {
    return const_cast<Voice*>(static_cast<const SoftMixer*>(this)->Find(id));
}

const SoftMixer::Voice* SoftMixer::Find(int id) const {
    if (id < 0) return nullptr;
    const size_t index = static_cast<size_t>(id) & ((1u << kIndexBits) - 1);
    if (index >= _voices.size()) return nullptr;
    const Voice& v = _voices[index];
    return v.used && v.generation == (static_cast<uint32_t>(id) >> kIndexBits) ? &v : nullptr;
}

int SoftMixer::Start(const std::vector<int16_t>& pcm, bool loop, float gain, bool music) {
    if (pcm.size() < 2) return -1;
    return Start(&pcm, nullptr, loop, gain, music);
}

int SoftMixer::Start(AudioStream& stream, bool loop, float gain, bool music) {
    // Voices sharing a stream would take chunks from each other, so a second reader is refused.
    if (stream.frames() <= 0 || Reads(stream)) return -1;
    return Start(nullptr, &stream, loop, gain, music);
}

int SoftMixer::Start(const std::vector<int16_t>* pcm, AudioStream* stream, bool loop, float gain,
                     bool music) {
    for (size_t i = 0; i < _voices.size(); ++i) {
        Voice& v = _voices[i];
        if (v.used) continue;
        // Read before the reset below wipes it. The 23-bit mask keeps the shifted id within 31
        // bits, hence never negative.
        const uint32_t generation = (v.generation + 1) & 0x7FFFFF;
        v = Voice{};
        v.pcm = pcm;
        v.stream = stream;
        v.data = pcm ? pcm->data() : stream->data();
        v.count = pcm ? pcm->size() / 2 : static_cast<size_t>(stream->frames());
        v.gain = v.target = gain;  // a clip starts from its own silence: no ramp needed
        v.generation = generation;
        v.used = true;
        v.loop = loop;
        v.music = music;
        return static_cast<int>(generation << kIndexBits | i);
    }
    return -1;
}

void SoftMixer::Stop(int id) {
    if (Voice* v = Find(id)) {
        v->stopping = true;
        v->target = 0.0f;
    }
}

void SoftMixer::SetGain(int id, float gain) {
    if (Voice* v = Find(id); v && !v->stopping) v->target = gain;
}

void SoftMixer::SetPaused(int id, bool paused) {
    if (Voice* v = Find(id)) v->paused = paused;
}

bool SoftMixer::Finished(int id) const {
    const Voice* v = Find(id);
    // An id that no longer matches counts as finished, which covers voices Mix has freed.
    return !v || v->stopping;
}

bool SoftMixer::Reads(const std::vector<int16_t>& pcm) const {
    for (const Voice& v : _voices)
        if (v.used && v.pcm == &pcm) return true;
    return false;
}

bool SoftMixer::Reads(const AudioStream& stream) const {
    for (const Voice& v : _voices)
        if (v.used && v.stream == &stream) return true;
    return false;
}

bool SoftMixer::Refill(Voice& v) {
    v.frame = 0;
    if (!v.stream) return v.loop;
    // Rewind is tried only once Next has nothing more, and only for a looping voice.
    if (!v.stream->Next() && !(v.loop && v.stream->Rewind())) return false;
    v.data = v.stream->data();
    v.count = static_cast<size_t>(v.stream->frames());
    return true;
}

float SoftMixer::Limit(float& l, float& r) {
    // A stereo-linked gain rider (fast attack, slow release) keeps loud stretches under the knee
    // without distortion; the soft clip after it only rounds off what the attack lets through.
    const float peak = std::max(std::fabs(l), std::fabs(r));
    // The gain that would bring this peak down to the knee: a peak of 1.4 wants 0.5.
    const float want = peak > kKnee ? kKnee / peak : 1.0f;
    _envelope += (want - _envelope) * (want < _envelope ? _attack : _release);
    l = SoftClip(l * _envelope);
    r = SoftClip(r * _envelope);
    return _envelope;
}

void SoftMixer::Mix(int16_t* out, int frames, float* musicStem, float* effectsStem) {
    constexpr float kScale = 1.0f / 32768.0f;
    for (int f = 0; f < frames; ++f) {
        float ml = 0.0f, mr = 0.0f, el = 0.0f, er = 0.0f;
        for (Voice& v : _voices) {
            if (!v.used) continue;
            const float target = v.paused ? 0.0f : v.target;
            if (v.gain < target)
                v.gain = std::min(target, v.gain + _rampStep);
            else if (v.gain > target)
                v.gain = std::max(target, v.gain - _rampStep);
            // The clamps above land exactly on the target, so comparing with zero is reliable. A
            // voice stopped while paused is freed here as well.
            if (v.gain == 0.0f && target == 0.0f) {
                if (v.stopping) v.used = false;
                continue;  // a paused voice holds its place once faded
            }
            if (v.frame >= v.count && !Refill(v)) {
                v.used = false;
                continue;
            }
            const float l = v.data[2 * v.frame] * kScale * v.gain;
            const float r = v.data[2 * v.frame + 1] * kScale * v.gain;
            ++v.frame;
            if (v.music) {
                ml += l;
                mr += r;
            } else {
                el += l;
                er += r;
            }
        }
        if (musicStem) {
            musicStem[2 * f] = ml;
            musicStem[2 * f + 1] = mr;
        }
        if (effectsStem) {
            effectsStem[2 * f] = el;
            effectsStem[2 * f + 1] = er;
        }
        float l = ml + el, r = mr + er;
        Limit(l, r);
        // The limiter holds samples within 0.85, about 27852 here, so the cast cannot overflow.
        out[2 * f] = static_cast<int16_t>(std::lround(l * 32767.0f));
        out[2 * f + 1] = static_cast<int16_t>(std::lround(r * 32767.0f));
    }
}

}  // namespace eng
