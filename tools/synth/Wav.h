#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace synth {

// A canonical 44-byte-header RIFF/WAVE file: 16-bit PCM, mono.
std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& samples, int sampleRate);

// Writes beside the target and renames, so a failed render never leaves half a file that the
// build would take as up to date. Creates missing folders. Throws std::runtime_error.
void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace synth
