#include "engine/audio/OggVorbis.h"

#include <cstdlib>

// Debian's stb_vorbis.h carries the decoder itself; this is the one file that compiles it. It is
// found as a system header, so its own warnings stay out of the build's.
#include <stb_vorbis.h>

namespace eng {

bool DecodeOggVorbis(const std::string& path, std::vector<int16_t>& samples, int& channels, int& rate) {
    samples.clear();
    short* out = nullptr;
    channels = 0;
    rate = 0;
    const int frames = stb_vorbis_decode_filename(path.c_str(), &channels, &rate, &out);
    const bool ok = frames > 0 && out && channels > 0 && channels <= 8 && rate > 0;
    if (ok) samples.assign(out, out + static_cast<size_t>(frames) * static_cast<size_t>(channels));
    std::free(out);
    return ok;
}

bool OggVorbisReader::Open(const std::string& path) {
    Close();
    int error = 0;
    _v = stb_vorbis_open_filename(path.c_str(), &error, nullptr);
    if (!_v) return false;
    const stb_vorbis_info info = stb_vorbis_get_info(_v);
    _channels = info.channels;
    _rate = static_cast<int>(info.sample_rate);
    if (_channels <= 0 || _channels > 8 || _rate <= 0) {
        Close();
        return false;
    }
    return true;
}

void OggVorbisReader::Close() {
    if (_v) stb_vorbis_close(_v);
    _v = nullptr;
    _channels = _rate = 0;
}

int OggVorbisReader::Read(int16_t* out, int frames) {
    if (!_v) return 0;
    // The decoder's scratch space comes from the stack (no allocator was given at open).
    return stb_vorbis_get_samples_short_interleaved(_v, _channels, out, frames * _channels);
}

bool OggVorbisReader::Rewind() {
    return _v && stb_vorbis_seek_start(_v) != 0;
}

bool OggVorbisReader::TakeDamage() {
    if (!_v) return false;
    const int error = stb_vorbis_get_error(_v);
    return error != VORBIS__no_error && error != VORBIS_need_more_data;
}

}  // namespace eng
