#pragma once
#include <SDL_audio.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/OggVorbis.h"

namespace eng {

class AudioClip;

// Decodes a whole PCM WAV (as SDL reads it) or Ogg Vorbis file to 16-bit stereo at `rate`.
// False, `pcm` empty and SDL's error set when it cannot.
bool DecodeWhole(const std::string& path, int rate, std::vector<int16_t>& pcm);

// A music track read from its file a chunk at a time and converted to the mixer's 16-bit stereo,
// so a long track never sits decoded in memory. Each chunk goes through the same SDL conversion
// a whole decoded clip does; as long as no resampling is needed that conversion works sample by
// sample, so the chunks join up to exactly the whole clip's samples.
//
// Open and Close run on the main thread while no voice reads the stream; Next and Rewind are
// called by the mixer (on the audio thread) and allocate nothing.
class AudioStream {
  public:
    static constexpr int kChunkFrames = 2048;

    AudioStream();
    ~AudioStream() { Close(); }
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    // Opens the clip's file and decodes its first chunk. False when it cannot be streamed: not
    // PCM WAV (8 or 16 bits) or Ogg Vorbis, not at `rate` (SDL would resample it), or unreadable.
    bool Open(const AudioClip& clip, int rate);
    void Close();
    bool open() const { return _kind != Kind::None; }
    const AudioClip* clip() const { return _clip; }

    // The chunk decoded last: frames() interleaved stereo frames.
    const int16_t* data() const { return reinterpret_cast<const int16_t*>(_work.data()); }
    int frames() const { return _frames; }
    // Decodes the next chunk; false at the end of the track or on damaged data.
    bool Next();
    // Decodes the first chunk again; false when it does not read any more or broke off.
    bool Rewind();
    // The track stopped on damaged data since the last call (main thread, to log it).
    bool TakeDamage() { return _damaged.exchange(false); }

  private:
    enum class Kind { None, Wav, Ogg };
    bool OpenWav(const AudioClip& clip, int rate);
    bool OpenOgg(const AudioClip& clip, int rate);
    // `bytes` at `at` in the WAV file; how many were there.
    size_t Read(uint64_t at, void* out, size_t bytes) const;
    bool ReadAt(uint64_t at, void* out, size_t bytes) const { return Read(at, out, bytes) == bytes; }

    Kind _kind = Kind::None;
    const AudioClip* _clip = nullptr;
    int _fd = -1;
    uint64_t _dataStart = 0;
    uint64_t _dataBytes = 0, _dataLeft = 0;
    int _frameBytes = 0;  // one frame of the file's samples
    OggVorbisReader _ogg;
    SDL_AudioCVT _cvt{};
    // The file's samples of one chunk, converted in place to the mixer's.
    std::vector<uint8_t> _work;
    int _frames = 0;
    // The file's frames read this pass, and what its header promised: a pass that ends well
    // short of that met damaged or missing data on the way.
    uint64_t _passFrames = 0, _expectFrames = 0;
    bool _broken = false;  // stopped on damaged data: it is not played again
    std::atomic<bool> _damaged{false};
};

}  // namespace eng
