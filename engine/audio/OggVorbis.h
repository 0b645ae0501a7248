#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

// Decodes a whole Ogg Vorbis file into interleaved 16-bit samples at its own rate and channel
// count. False (and `samples` empty) when the file cannot be read or is not Ogg Vorbis.
bool DecodeOggVorbis(const std::string& path, std::vector<int16_t>& samples, int& channels, int& rate);

}  // namespace eng
