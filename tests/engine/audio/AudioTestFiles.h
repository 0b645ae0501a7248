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

// 16-bit PCM WAV of silence with the given length.
inline void WriteWav(const std::filesystem::path& path, double seconds, int rate = 8000, int channels = 1) {
    std::filesystem::create_directories(path.parent_path());
    const uint32_t frames = static_cast<uint32_t>(seconds * rate + 0.5);
    const uint16_t blockAlign = static_cast<uint16_t>(channels * 2);
    const uint32_t dataSize = frames * blockAlign;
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
    u16(16);
    f.write("data", 4);
    u32(dataSize);
    std::vector<char> zeros(dataSize, 0);
    f.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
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
