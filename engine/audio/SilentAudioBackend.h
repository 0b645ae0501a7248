#pragma once
#include "engine/audio/AudioBackend.h"

namespace eng {

// Plays nothing but keeps time: a non-looping sound ends once its clip's length of real time has
// passed while it was not paused.
class SilentAudioBackend final : public AudioBackend {
  public:
    static constexpr int kVoices = 64;
    SilentAudioBackend() : AudioBackend(kVoices) {}
    bool silent() const override { return true; }
    const char* name() const override { return "silent"; }

  protected:
    int DeviceStart(AudioClip& clip, bool loop, float gain, bool music) override;
    bool DeviceFinished(int slot) const override;
};

}  // namespace eng
