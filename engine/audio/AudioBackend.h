#pragma once
#include <cstdint>
#include <vector>

namespace eng {

class AudioClip;

// A handle to one playing sound. It goes stale (Alive() false) once its sound ends, is stopped,
// or its slot is reused for another sound.
struct Voice {
    int slot = -1;
    uint32_t generation = 0;
};

// Where sounds go: the sound device, a recording, or nowhere (headless runs and tests). Both keep the same
// bookkeeping of voices, with play positions advanced in real time once per frame, so a headless
// run sees a clip end exactly when a player would hear it end.
class AudioBackend {
  public:
    explicit AudioBackend(int slotCount);
    virtual ~AudioBackend() = default;
    AudioBackend(const AudioBackend&) = delete;
    AudioBackend& operator=(const AudioBackend&) = delete;

    virtual bool silent() const = 0;
    virtual const char* name() const = 0;

    // An invalid voice when nothing can sound (a clip of length 0, no free channel). `music`
    // asks for one of the channels kept for music, so effects can never crowd it out.
    Voice Start(AudioClip& clip, bool loop, float gain, bool music);
    void Stop(Voice v);
    void StopAll();
    void SetPaused(Voice v, bool paused);
    void SetGain(Voice v, float gain);
    // Started and not yet finished or stopped; a paused voice is alive.
    bool Alive(Voice v) const;
    double Position(Voice v) const;
    float Gain(Voice v) const;  // 0 when not alive

    // Once per frame, with the real time that passed.
    void Advance(double realDelta);
    // The whole app's sound held (focus lost, background); voice pauses are kept underneath.
    void PauseAll(bool paused);
    bool allPaused() const { return _allPaused; }
    int aliveCount() const;

    // Frees device data kept for clips (before the clip cache is cleared).
    virtual void ReleaseClips() {}

  protected:
    struct Slot {
        const AudioClip* clip = nullptr;
        double position = 0.0;
        float length = 0.0f;
        float gain = 0.0f;
        uint32_t generation = 0;
        bool active = false;
        bool loop = false;
        bool paused = false;
    };
    // Returns the slot the sound started in, or -1.
    virtual int DeviceStart(AudioClip& clip, bool loop, float gain, bool music) = 0;
    virtual void DeviceStop(int /*slot*/) {}
    virtual void DevicePause(int /*slot*/, bool /*paused*/) {}
    virtual void DeviceGain(int /*slot*/, float /*gain*/) {}
    // Whether a sound has ended by itself.
    virtual bool DeviceFinished(int slot) const = 0;
    // After the play positions moved on by `realDelta` seconds.
    virtual void DeviceAdvance(double /*realDelta*/) {}

    const Slot* Find(Voice v) const;
    Slot* Find(Voice v);
    std::vector<Slot> _slots;
    bool _allPaused = false;
};

}  // namespace eng
