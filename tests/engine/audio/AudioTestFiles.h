#pragma once
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "tests/support/TempDir.h"

namespace test {

// A PCM WAV holding `data` (the samples' bytes, `bits` 8 or 16). `claimed` overrides the data
// chunk's size, for files cut short.
inline void WritePcmWav(const std::filesystem::path& path, const std::vector<uint8_t>& data, int rate,
                        int channels, int bits = 16, int64_t claimed = -1) {
    std::filesystem::create_directories(path.parent_path());
    const uint16_t blockAlign = static_cast<uint16_t>(channels * bits / 8);
    const uint32_t dataSize =
        claimed >= 0 ? static_cast<uint32_t>(claimed) : static_cast<uint32_t>(data.size());
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) f.put(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](uint16_t v) {
        f.put(static_cast<char>(v & 0xff));
        f.put(static_cast<char>(v >> 8));
    };
    f.write("RIFF", 4);
    u32(36 + 12 + dataSize);
    f.write("WAVE", 4);
    // An extra chunk before fmt, as some tools write, so the reader has to walk the chunks.
    f.write("LIST", 4);
    u32(4);
    f.write("INFO", 4);
    f.write("fmt ", 4);
    u32(16);
    u16(1);
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate) * blockAlign);
    u16(blockAlign);
    u16(static_cast<uint16_t>(bits));
    f.write("data", 4);
    u32(dataSize);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// 16-bit PCM WAV of silence with the given length.
inline void WriteWav(const std::filesystem::path& path, double seconds, int rate = 8000, int channels = 1) {
    const size_t frames = static_cast<size_t>(seconds * rate + 0.5);
    WritePcmWav(path, std::vector<uint8_t>(frames * static_cast<size_t>(channels) * 2, 0), rate, channels);
}

// A temporary asset root for one test, removed afterwards; the previous roots come back.
class TempAssets {
  public:
    TempAssets() {
        _saved = eng::Assets::roots();
        eng::Assets::SetRoots({_dir.path().string()});
    }
    ~TempAssets() { eng::Assets::SetRoots(_saved); }
    std::filesystem::path File(const std::string& rel) const { return _dir / rel; }

  private:
    TempDir _dir{"sushi-audio"};
    std::vector<std::string> _saved;
};

}  // namespace test
