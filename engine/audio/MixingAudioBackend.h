#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioStream.h"
#include "engine/audio/SoftMixer.h"

namespace eng {

// Sound mixed by SoftMixer, either pulled by the system's sound device (a window) or pushed
// frame by frame into a WAV file (a headless run with --audio-out). A recording keeps the same
// voice bookkeeping as the silent back end, so recording a run never changes what the game does.
class MixingAudioBackend final : public AudioBackend {
  public:
    static constexpr int kVoices = 64;
    static constexpr int kFrequency = 44100;
    static constexpr int kBufferFrames = 1024;

    // Null (and a logged warning) when the device cannot be opened.
    static std::unique_ptr<MixingAudioBackend> OpenDevice();
    // Null (and a logged warning) when the file cannot be written. With `stemsPrefix` set, the
    // music and the effects, before the limiter, also go to PREFIX.music.wav and
    // PREFIX.effects.wav.
    static std::unique_ptr<MixingAudioBackend> OpenRecorder(const std::string& path,
                                                            const std::string& stemsPrefix = {});
    ~MixingAudioBackend() override;

    bool silent() const override { return false; }
    const char* name() const override { return _device ? "device" : "recorder"; }
    void ReleaseClips() override;
    // Finishes the recording's files; false when the mix could not be written whole.
    bool CloseRecording();

  protected:
    int DeviceStart(AudioClip& clip, bool loop, float gain, bool music) override;
    void DeviceStop(int slot) override;
    void DevicePause(int slot, bool paused) override;
    void DeviceGain(int slot, float gain) override;
    bool DeviceFinished(int slot) const override;
    void DeviceAdvance(double realDelta) override;

  private:
    struct WavOut {
        std::FILE* file = nullptr;
        uint64_t frames = 0;
        bool failed = false;  // a write fell short: the file holds less than it would say
        bool Open(const std::string& path);
        void Write(const int16_t* stereo, size_t frames);
        // False when anything of the file could not be written.
        bool Close();
    };
    MixingAudioBackend();
    static void Callback(void* self, uint8_t* stream, int len);
    void Lock() const;
    void Unlock() const;
    const std::vector<int16_t>* Pcm(AudioClip& clip);
    // A stream no voice reads, opened on the clip; null when the clip cannot be streamed.
    AudioStream* OpenStream(const AudioClip& clip);
    void ReleaseSilentMusic();

    SoftMixer _mixer{kFrequency};
    std::vector<int> _voiceOf;  // slot → mixer voice
    uint32_t _device = 0;
    bool _ownsAudioSubsystem = false;
    // Recording: the time fed so far and the frames written for it.
    double _clock = 0.0;
    uint64_t _rendered = 0;
    WavOut _out, _musicOut, _effectsOut;
    std::vector<int16_t> _block;
    std::vector<float> _musicStem, _effectsStem;
    std::vector<int16_t> _stemBlock;
    std::vector<AudioClip*> _decoded;
    // Music is streamed from its file, one stream a track that sounds (a stopped one fades out
    // while the next starts). Two are made with the back end, more if ever needed, and kept.
    std::vector<std::unique_ptr<AudioStream>> _streams;
    // Music that cannot be streamed is decoded whole: a track nobody hears is let go a little
    // after it stops (its fade must be over), and decoded again when it plays again. Streams no
    // voice reads close their files then, too.
    std::vector<AudioClip*> _music;
    int _releaseMusicIn = -1;  // frames until the check
};

}  // namespace eng
