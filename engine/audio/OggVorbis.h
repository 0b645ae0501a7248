#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct stb_vorbis;

namespace eng {

// Decodes a whole Ogg Vorbis file into interleaved 16-bit samples at its own rate and channel
// count. False (and `samples` empty) when the file cannot be read or is not Ogg Vorbis.
bool DecodeOggVorbis(const std::string& path, std::vector<int16_t>& samples, int& channels, int& rate);

// Decodes an Ogg Vorbis file a piece at a time, giving the same samples as DecodeOggVorbis.
// Open allocates the decoder's state; Read and Rewind allocate nothing, so they may run on the
// audio thread.
class OggVorbisReader {
  public:
    OggVorbisReader() = default;
    ~OggVorbisReader() { Close(); }
    OggVorbisReader(const OggVorbisReader&) = delete;
    OggVorbisReader& operator=(const OggVorbisReader&) = delete;

    bool Open(const std::string& path);
    void Close();
    bool open() const { return _v != nullptr; }
    int channels() const { return _channels; }
    int rate() const { return _rate; }
    // Up to `frames` interleaved frames into `out`; 0 at the end of the stream or on damaged data.
    int Read(int16_t* out, int frames);
    // Back to the first sample; false when the file no longer reads.
    bool Rewind();
    // Whether the last Read stopped on damaged data rather than at the stream's end (asking
    // clears it).
    bool TakeDamage();

  private:
    stb_vorbis* _v = nullptr;
    int _channels = 0;
    int _rate = 0;
};

}  // namespace eng
