#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng {

class AudioStream;

// The one place sound is mixed, for the sound device and for a recording alike, so a recording
// holds exactly what a player would have heard. Clips are 16-bit stereo at the mixer's rate.
// Every gain change, stop and pause is ramped over a few milliseconds so nothing clicks, and the
// sum passes a soft limiter that keeps every sample within kCeiling. A voice reads either a clip
// decoded whole or a stream it pulls the next chunk from as it plays.
class SoftMixer {
  public:
    static constexpr int kVoices = 96;  // more than the back end's slots: stopped voices fade out
    static constexpr float kRampSeconds = 0.005f;
    static constexpr float kKnee = 0.7f;      // the limiter leaves everything below this alone
    static constexpr float kCeiling = 0.85f;  // about -1.4 dBFS: nothing goes over it

    explicit SoftMixer(int rate);
    int rate() const { return _rate; }

    // A voice id (>= 0), or -1 when every voice is busy. `pcm` must outlive the voice.
    int Start(const std::vector<int16_t>& pcm, bool loop, float gain, bool music);
    // The same for a stream, opened and holding its first chunk; it must outlive the voice and
    // no other voice may read it.
    int Start(AudioStream& stream, bool loop, float gain, bool music);
    // Fades the voice out; the id means nothing afterwards.
    void Stop(int id);
    void SetGain(int id, float gain);
    void SetPaused(int id, bool paused);
    // Ended by itself or stopped (even while a stop still fades).
    bool Finished(int id) const;
    // Some voice, fading ones too, still reads `pcm`.
    bool Reads(const std::vector<int16_t>& pcm) const;
    bool Reads(const AudioStream& stream) const;

    // Mixes `frames` stereo frames into `out` (interleaved). `musicStem` and `effectsStem`, when
    // given, receive the two groups' sums before the limiter (interleaved floats, full scale 1).
    void Mix(int16_t* out, int frames, float* musicStem = nullptr, float* effectsStem = nullptr);

  private:
    struct Voice {
        const std::vector<int16_t>* pcm = nullptr;
        AudioStream* stream = nullptr;
        const int16_t* data = nullptr;  // the whole clip, or the stream's chunk
        std::size_t count = 0;          // frames at data
        std::size_t frame = 0;
        float gain = 0.0f;    // now
        float target = 0.0f;  // where the ramp goes
        uint32_t generation = 0;
        bool used = false;
        bool loop = false;
        bool music = false;
        bool paused = false;
        bool stopping = false;
    };
    int Start(const std::vector<int16_t>* pcm, AudioStream* stream, bool loop, float gain, bool music);
    // Past the end of what the voice holds: back to a looping clip's start or on to the stream's
    // next chunk. False when the voice has ended.
    static bool Refill(Voice& v);
    Voice* Find(int id);
    const Voice* Find(int id) const;
    float Limit(float& l, float& r);

    int _rate;
    float _rampStep;
    float _attack, _release;
    float _envelope = 1.0f;
    std::vector<Voice> _voices;
};

}  // namespace eng
