#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

// Sound data addressed by a key path ("SFX/EatSushi", "OST/Main"), loaded once and kept for the
// run. The length comes from the file's header, so the silent back end knows when a clip ends
// without an audio device. A missing or unreadable file gives a clip of length 0 that plays as
// silence.
class AudioClip {
  public:
    // The cached clip for a key; never null. A missing file is logged once.
    static AudioClip* Load(const std::string& key);
    // Forgets every cached clip. Only for tests, after Engine::Reset, when no source holds one.
    static void UnloadAll();

    const std::string& key() const { return _key; }
    const std::string& path() const { return _path; }
    float length() const { return _length; }
    int frequency() const { return _frequency; }
    int channels() const { return _channels; }
    bool loaded() const { return _length > 0.0f; }

    struct Info {
        float length = 0.0f;
        int frequency = 0;
        int channels = 0;
    };
    // Reads length, rate and channel count from a WAV or Ogg Vorbis file's headers.
    static bool ReadInfo(const std::string& path, Info& out);

  private:
    friend class MixingAudioBackend;
    std::string _key;
    std::string _path;
    float _length = 0.0f;
    int _frequency = 0;
    int _channels = 0;
    // 16-bit stereo at the mixer's rate, decoded on first play, freed when that back end closes.
    // Music is streamed from the file instead, unless SDL would have to resample it.
    std::vector<int16_t> _pcm;
    bool _pcmFailed = false;
};

}  // namespace eng
