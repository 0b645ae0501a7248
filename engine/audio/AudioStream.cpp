/*
 * Decodes sound files to the mixer's 16-bit stereo, either whole into memory or a chunk at a time
 * for music. Open tries the file as WAV, then as Ogg Vorbis, sizes the work buffer and decodes the
 * first chunk. Next then refills that same buffer, converting in place, and Rewind starts the next
 * pass. The buffer holds one chunk, so what data() points to lasts only until the following Next
 * or Rewind. A pass that breaks off early marks the stream broken until it is opened again.
 */
#include "engine/audio/AudioStream.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "engine/audio/AudioClip.h"
#include "engine/audio/LittleEndian.h"
#include "engine/core/Log.h"

namespace eng {

namespace {
// How far short of its header's length a track may end before it counts as damaged.
constexpr int kEarlyEndFrames = 1024;
// Converts `len` bytes of samples in `format` to the mixer's 16-bit stereo at its rate.
bool ToMixerPcm(const uint8_t* buf, uint32_t len, SDL_AudioFormat format, int channels, int freq, int rate,
                std::vector<int16_t>& pcm) {
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, format, static_cast<Uint8>(channels), freq, AUDIO_S16SYS, 2, rate) < 0)
        return false;
    // SDL converts in place and the data can grow on the way, so the buffer needs len_mult times
    // the input size, not just the input's.
    std::vector<uint8_t> work(static_cast<size_t>(len) * static_cast<size_t>(std::max(cvt.len_mult, 1)));
    std::memcpy(work.data(), buf, len);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(len);
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) return false;
    const size_t bytes = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : len;
    // Whole stereo frames only, at 4 bytes each: 10 bytes give 2 frames, which is 4 samples.
    pcm.resize(bytes / 4 * 2);
    std::memcpy(pcm.data(), work.data(), pcm.size() * 2);
    return !pcm.empty();
}
}  // namespace

bool DecodeWhole(const std::string& path, int rate, std::vector<int16_t>& pcm) {
    SDL_AudioSpec wav{};
    uint8_t* buf = nullptr;
    uint32_t len = 0;
    bool ok = false;
    if (SDL_LoadWAV(path.c_str(), &wav, &buf, &len)) {
        ok = ToMixerPcm(buf, len, wav.format, wav.channels, wav.freq, rate, pcm);
        SDL_FreeWAV(buf);
    } else {
        // The browser's download carries its sounds as Ogg Vorbis.
        std::vector<int16_t> samples;
        int channels = 0, fileRate = 0;
        if (DecodeOggVorbis(path, samples, channels, fileRate))
            ok = ToMixerPcm(reinterpret_cast<const uint8_t*>(samples.data()),
                            static_cast<uint32_t>(samples.size() * sizeof(int16_t)), AUDIO_S16SYS, channels,
                            fileRate, rate, pcm);
    }
    // A failed conversion must not leave samples behind, as callers take a non-empty vector for a
    // decoded clip.
    if (!ok) pcm.clear();
    return ok;
}

AudioStream::AudioStream() {
    // Enough for a mono or stereo 16-bit track, floats on the way; a wider format grows it at Open.
    _work.resize(static_cast<size_t>(kChunkFrames) * 8);
}

void AudioStream::Close() {
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
    _ogg.Close();
    _kind = Kind::None;
    _clip = nullptr;
    _frames = 0;
    _broken = false;
    _damaged = false;
}

// Starts from a closed state and returns to it on each failure, so a stream that did not open
// reports open() as false and can be reused for another clip.
bool AudioStream::Open(const AudioClip& clip, int rate) {
    Close();
    if (clip.path().empty() || !(OpenWav(clip, rate) || OpenOgg(clip, rate))) {
        Close();
        return false;
    }
    const size_t need = static_cast<size_t>(kChunkFrames) * static_cast<size_t>(_frameBytes) *
                        static_cast<size_t>(std::max(_cvt.len_mult, 1));
    // Grown here and never in Next, which runs on the audio thread and must not allocate.
    if (_work.size() < need) _work.resize(need);
    _clip = &clip;
    _dataLeft = _dataBytes;
    _passFrames = 0;
    // The length from the clip's header back in frames: 2.5 s at 1000 Hz would be 2500. Next
    // compares the end of the track with it.
    _expectFrames = static_cast<uint64_t>(std::llround(double(clip.length()) * clip.frequency()));
    // Decoding a chunk now means the mixer has samples from the first moment, and a file with no
    // sound in it is turned down here.
    if (!Next()) {
        Close();
        return false;
    }
    return true;
}

bool AudioStream::OpenWav(const AudioClip& clip, int rate) {
    // A plain descriptor, not stdio: opening one allocates nothing, and each read is a chunk
    // straight into the work buffer.
    _fd = ::open(clip.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (_fd < 0) return false;
    struct stat st {};
    unsigned char head[12];
    const uint64_t fileSize = ::fstat(_fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    const bool riff =
        ReadAt(0, head, 12) && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
    int tag = 0, channels = 0, bits = 0, blockAlign = 0;
    uint32_t fileRate = 0;
    _dataStart = 0;
    // Chunks in any order until the sound itself, as SDL reads them.
    for (uint64_t pos = 12; riff && pos + 8 <= fileSize;) {
        // Each chunk starts with a 4-byte name and a 4-byte size. The loop condition makes sure
        // those 8 bytes lie within the file.
        unsigned char ch[8];
        if (!ReadAt(pos, ch, 8)) break;
        const uint32_t size = Le32(ch + 4);
        if (std::memcmp(ch, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (size < 16 || !ReadAt(pos + 8, fmt, 16)) break;
            tag = Le16(fmt);
            channels = Le16(fmt + 2);
            fileRate = Le32(fmt + 4);
            blockAlign = Le16(fmt + 12);
            bits = Le16(fmt + 14);
        } else if (std::memcmp(ch, "data", 4) == 0) {
            _dataStart = pos + 8;
            const uint64_t there = fileSize - _dataStart;
            if (size > there)
                Log::WarningOnce(
                    "audio.cut." + clip.key(),
                    "audio clip '%s' is cut short (%llu of %u bytes of sound); it plays what is there",
                    clip.key().c_str(), static_cast<unsigned long long>(there), size);
            _dataBytes = std::min<uint64_t>(size, there);
            break;
        }
        // Chunks are padded to an even length that the size leaves out: a size of 5 moves on by 8
        // + 5 + 1 = 14 bytes.
        pos += 8 + uint64_t(size) + (size & 1u);
    }
    // A data chunk met before any fmt chunk leaves channels at 0 and fails here. The blockAlign
    // test also guarantees a frame size of at least 1, which the divisions below and in Next
    // depend on.
    const bool streamable = _dataStart > 0 && tag == 1 && (bits == 8 || bits == 16) && channels >= 1 &&
                            channels <= 8 && blockAlign == channels * bits / 8 &&
                            fileRate == static_cast<uint32_t>(rate) &&
                            SDL_BuildAudioCVT(&_cvt, bits == 8 ? AUDIO_U8 : AUDIO_S16LSB,
                                              static_cast<Uint8>(channels), rate, AUDIO_S16SYS, 2, rate) >= 0;
    if (!streamable) {
        ::close(_fd);
        _fd = -1;
        return false;
    }
    _frameBytes = blockAlign;
    // Drops a partial frame at the end: with 4-byte frames, 1002 bytes become 1000.
    _dataBytes -= _dataBytes % static_cast<uint64_t>(blockAlign);
    _kind = Kind::Wav;
    return true;
}

// Repeats short reads until all bytes are in, and retries when a signal interrupts. A result below
// `bytes` therefore means end of file or an error. The position is passed with each call, so no
// file offset has to be kept or reset.
size_t AudioStream::Read(uint64_t at, void* out, size_t bytes) const {
    size_t done = 0;
    while (done < bytes) {
        const ssize_t n =
            ::pread(_fd, static_cast<char*>(out) + done, bytes - done, static_cast<off_t>(at + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

// Holds to the same rate rule as OpenWav. When the rate differs, the caller gets false and can
// decode the whole file instead.
bool AudioStream::OpenOgg(const AudioClip& clip, int rate) {
    if (!_ogg.Open(clip.path()) || _ogg.rate() != rate ||
        SDL_BuildAudioCVT(&_cvt, AUDIO_S16SYS, static_cast<Uint8>(_ogg.channels()), rate, AUDIO_S16SYS, 2,
                          rate) < 0) {
        _ogg.Close();
        return false;
    }
    _frameBytes = 2 * _ogg.channels();
    _kind = Kind::Ogg;
    return true;
}

// Reads up to kChunkFrames frames into the work buffer, notes any damage, then converts them in
// place. False with `_broken` unset is an ordinary end of track, which Rewind can start over.
bool AudioStream::Next() {
    const bool wasBroken = _broken;
    int got = 0;
    if (_kind == Kind::Wav) {
        // A track of 5000 frames comes as 2048, 2048 and 904; the fourth call wants 0 and returns
        // false.
        const auto want = static_cast<size_t>(
            std::min<uint64_t>(kChunkFrames, _dataLeft / static_cast<uint64_t>(_frameBytes)));
        if (want > 0) {
            const size_t bytes = want * static_cast<size_t>(_frameBytes);
            const size_t read = Read(_dataStart + (_dataBytes - _dataLeft), _work.data(), bytes) /
                                static_cast<size_t>(_frameBytes);
            if (read < want) _broken = true;  // the file shrank or stopped reading under us
            _dataLeft -= read * static_cast<uint64_t>(_frameBytes);
            got = static_cast<int>(read);
        }
    } else if (_kind == Kind::Ogg) {
        got = _ogg.Read(reinterpret_cast<int16_t*>(_work.data()), kChunkFrames);
        if (got < kChunkFrames && _ogg.TakeDamage()) _broken = true;
    }
    _passFrames += static_cast<uint64_t>(std::max(got, 0));
    // Ogg pages can be cut off or garbled without the decoder saying so; it just ends early.
    if (got <= 0 && _passFrames + static_cast<uint64_t>(kEarlyEndFrames) < _expectFrames) _broken = true;
    // Raised only on the change to broken, so the main thread is told once per opened track.
    if (_broken && !wasBroken) _damaged = true;
    // Cleared before the returns below, so a failed call does not leave the previous chunk's count
    // in place.
    _frames = 0;
    if (got <= 0) return false;
    const int bytes = got * _frameBytes;
    if (!_cvt.needed) {
        _frames = bytes / 4;
    } else {
        _cvt.buf = _work.data();
        _cvt.len = bytes;
        if (SDL_ConvertAudio(&_cvt) != 0) return false;
        _frames = _cvt.len_cvt / 4;
    }
    return _frames > 0;
}

bool AudioStream::Rewind() {
    // A damaged track that loops would otherwise repeat its readable part over and over.
    if (_broken) return false;
    // The early-end check counts one pass at a time; frames carried over from the last pass would
    // hide a cut.
    _passFrames = 0;
    if (_kind == Kind::Wav) {
        _dataLeft = _dataBytes;
    } else if (_kind != Kind::Ogg || !_ogg.Rewind()) {
        return false;
    }
    return Next();
}

}  // namespace eng
