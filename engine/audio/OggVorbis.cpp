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

}  // namespace eng
