/*
 * Finds a clip's length, rate and channel count from its WAV or Ogg file without decoding the
 * sound, and caches the clip by key for the whole program. Load asks Assets for the path, ReadInfo
 * picks the parser by the first four bytes, and UnloadAll empties the cache.
 */
#include "engine/audio/AudioClip.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <unordered_map>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/LittleEndian.h"
#include "engine/core/Log.h"

namespace eng {

namespace {

std::unordered_map<std::string, std::unique_ptr<AudioClip>>& Cache() {
    static std::unordered_map<std::string, std::unique_ptr<AudioClip>> cache;
    return cache;
}

bool ReadWav(std::ifstream& f, uint64_t fileSize, AudioClip::Info& out) {
    unsigned char head[12];
    if (!f.read(reinterpret_cast<char*>(head), 12)) return false;
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return false;
    uint32_t rate = 0, blockAlign = 0, channels = 0;
    uint64_t pos = 12;
    // Chunks in any order; fmt must come before data in valid files, but don't insist.
    uint64_t dataSize = 0;
    bool haveData = false;
    while (pos + 8 <= fileSize) {
        unsigned char ch[8];
        // The branches below read 16 bytes of a chunk or none, so each turn seeks to the computed
        // start instead of relying on the read position.
        f.seekg(static_cast<std::streamoff>(pos));
        if (!f.read(reinterpret_cast<char*>(ch), 8)) break;
        const uint32_t size = Le32(ch + 4);
        if (std::memcmp(ch, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (size < 16 || !f.read(reinterpret_cast<char*>(fmt), 16)) return false;
            channels = Le16(fmt + 2);
            rate = Le32(fmt + 4);
            blockAlign = Le16(fmt + 12);
        } else if (std::memcmp(ch, "data", 4) == 0) {
            // Streaming writers leave the size at its maximum; the file end is the truth.
            dataSize = std::min<uint64_t>(size, fileSize - (pos + 8));
            haveData = true;
        }
        // Chunks are padded to an even length: size 5 moves on by 8 + 5 + 1 = 14. The 64-bit sum
        // keeps a size near the 32-bit limit from wrapping to an earlier position.
        pos += 8 + uint64_t(size) + (size & 1u);
    }
    if (!haveData || rate == 0 || blockAlign == 0) return false;
    out.frequency = static_cast<int>(rate);
    out.channels = static_cast<int>(channels);
    // With 176400 bytes, 4 per block and a rate of 44100, this is 44100 blocks, or 1 second; a
    // partial last block is not counted.
    out.length = static_cast<float>(double(dataSize / blockAlign) / rate);
    return true;
}

bool ReadOgg(std::ifstream& f, uint64_t fileSize, AudioClip::Info& out) {
    // The first page carries the Vorbis identification header (rate, channels); the granule
    // position of the last page is the total number of samples.
    unsigned char page[27 + 255 + 30];
    f.seekg(0);
    if (!f.read(reinterpret_cast<char*>(page), 27)) return false;
    if (std::memcmp(page, "OggS", 4) != 0) return false;
    const int segments = page[26];
    // segments comes from one byte, so it is at most 255 and this read fits the page buffer.
    if (!f.read(reinterpret_cast<char*>(page + 27), segments + 30)) return false;
    const unsigned char* id = page + 27 + segments;
    if (id[0] != 1 || std::memcmp(id + 1, "vorbis", 6) != 0) return false;
    const int channels = id[11];
    const uint32_t rate = Le32(id + 12);
    if (rate == 0) return false;

    // An Ogg page is at most 65307 bytes, so this window holds the start of the last page when the
    // file ends with a whole one.
    const uint64_t tail = std::min<uint64_t>(fileSize, 65536);
    std::vector<unsigned char> buf(tail);
    f.seekg(static_cast<std::streamoff>(fileSize - tail));
    if (!f.read(reinterpret_cast<char*>(buf.data()), static_cast<std::streamsize>(tail))) return false;
    // Searching backwards meets the last page first. The start leaves 14 bytes from i, just enough
    // for the 8-byte granule at offset 6: with 65536 bytes, i begins at 65522.
    for (size_t i = tail >= 14 ? tail - 13 : 0; i-- > 0;) {
        if (std::memcmp(&buf[i], "OggS", 4) != 0) continue;
        const uint64_t granule = Le64(&buf[i + 6]);
        out.frequency = static_cast<int>(rate);
        out.channels = channels;
        out.length = static_cast<float>(double(granule) / rate);
        return true;
    }
    return false;
}

}  // namespace

bool AudioClip::ReadInfo(const std::string& path, Info& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    f.seekg(0, std::ios::end);
    const auto end = f.tellg();
    if (end <= 0) return false;
    const uint64_t size = static_cast<uint64_t>(end);
    f.seekg(0);
    char magic[4];
    if (!f.read(magic, 4)) return false;
    f.seekg(0);
    if (std::memcmp(magic, "RIFF", 4) == 0) return ReadWav(f, size, out);
    if (std::memcmp(magic, "OggS", 4) == 0) return ReadOgg(f, size, out);
    return false;
}

// A missing or unreadable clip is cached too, so the result is not null and the file is not tried
// again until UnloadAll. The cache owns the clip, whose address stays the same as the map grows.
AudioClip* AudioClip::Load(const std::string& key) {
    auto& cache = Cache();
    if (auto it = cache.find(key); it != cache.end()) return it->second.get();
    auto clip = std::make_unique<AudioClip>();
    clip->_key = key;
    clip->_path = Assets::Resolve(key, {".wav", ".ogg"});
    Info info;
    if (clip->_path.empty()) {
        Log::WarningOnce("audio.missing." + key, "audio clip '%s' not found; it will play as silence",
                         key.c_str());
    } else if (!ReadInfo(clip->_path, info)) {
        Log::WarningOnce("audio.bad." + key, "audio clip '%s' (%s) is not a readable WAV or Ogg file",
                         key.c_str(), clip->_path.c_str());
    } else {
        clip->_length = info.length;
        clip->_frequency = info.frequency;
        clip->_channels = info.channels;
    }
    AudioClip* raw = clip.get();
    cache.emplace(key, std::move(clip));
    return raw;
}

// Pointers returned by Load dangle after this, so their holders must drop them first.
void AudioClip::UnloadAll() {
    // The device back end holds decoded chunks of these clips.
    AudioSystem::ReleaseClips();
    Cache().clear();
}

}  // namespace eng
