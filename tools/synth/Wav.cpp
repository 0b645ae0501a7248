/*
 * Packs 16-bit samples into a WAV image in memory and puts finished bytes on disk. The two steps
 * are independent: the encoder builds the header and data byte by byte, so the result does not
 * depend on the machine's byte order, and the writer accepts whatever bytes it is given.
 */
#include "tools/synth/Wav.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace synth {

namespace {

// Lowest byte first, as RIFF requires: 44100 (0xAC44) is written as 44 AC 00 00.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& samples, int sampleRate) {
    constexpr uint16_t kChannels = 1;
    constexpr uint16_t kBits = 16;
    const auto dataBytes = static_cast<uint32_t>(samples.size() * sizeof(int16_t));
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own 8-byte tag and size: 44 - 8 = 36.
    Put32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, kChannels);
    Put32(out, static_cast<uint32_t>(sampleRate));
    // Bytes per second: 44100 * 1 * 16 / 8 = 88200.
    Put32(out, static_cast<uint32_t>(sampleRate) * kChannels * kBits / 8);
    Put16(out, kChannels * kBits / 8);
    Put16(out, kBits);
    PutTag(out, "data");
    Put32(out, dataBytes);
    for (int16_t s : samples) Put16(out, static_cast<uint16_t>(s));
    return out;
}

void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    std::error_code ec;
    // A bare file name has no parent, and there is then no folder to create.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    if (ec)
        throw std::runtime_error("cannot create folder " + target.parent_path().string() + ": " +
                                 ec.message());
    const fs::path temp = target.string() + ".part";
    {
        // The inner block closes the stream before the rename, since some systems refuse to rename
        // an open file.
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        if (!file) throw std::runtime_error("cannot write " + temp.string());
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!file) throw std::runtime_error("cannot write " + temp.string());
    }
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw std::runtime_error("cannot replace " + target.string());
    }
}

}  // namespace synth
