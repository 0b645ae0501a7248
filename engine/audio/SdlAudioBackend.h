#pragma once
#include <memory>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace eng {

// SDL_mixer on the system's sound device. Every sound, music included, is a chunk on a channel:
// that keeps music loops sample-exact and lets pause, resume and volume work the same way for
// music and effects. The first kMusicChannels channels are kept for music.
class SdlAudioBackend final : public AudioBackend {
  public:
    static constexpr int kMusicChannels = 2;
    static constexpr int kEffectChannels = 24;
    static constexpr int kChannels = kMusicChannels + kEffectChannels;
    static constexpr int kFrequency = 44100;
    static constexpr int kBufferFrames = 1024;

    // Null (and a logged warning) when the device cannot be opened.
    static std::unique_ptr<SdlAudioBackend> Open();
    ~SdlAudioBackend() override;

    bool silent() const override { return false; }
    const char* name() const override { return "sdl_mixer"; }
    void ReleaseClips() override;

  protected:
    int DeviceStart(AudioClip& clip, bool loop, float gain, bool music) override;
    void DeviceStop(int slot) override;
    void DevicePause(int slot, bool paused) override;
    void DeviceGain(int slot, float gain) override;
    bool DeviceFinished(int slot) const override;

  private:
    SdlAudioBackend() : AudioBackend(kChannels) {}
    bool _ownsAudioSubsystem = false;
    std::vector<AudioClip*> _decoded;  // clips whose chunk this device holds
};

}  // namespace eng
