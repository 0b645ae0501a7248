/*
 * Turns slots and clips into 16-bit stereo sound through one SoftMixer, which is pulled either by
 * SDL's callback on the audio thread or, when recording, by DeviceAdvance once per game frame. The
 * Device calls look up a slot's mixer voice and change it under the device lock. Music is streamed
 * from its file when possible and otherwise decoded whole, as effects are. Samples and streams may
 * go only once no mixer voice reads them, so music is released some frames after the last music
 * start or stop of a sound.
 */
#include "engine/audio/MixingAudioBackend.h"

#include <SDL.h>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <unistd.h>

#include <filesystem>
#include <string>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

namespace eng {

namespace {
// Float frame steps add up to a hair under the clip length; don't keep a sound alive for that.
constexpr double kEndSlack = 1e-6;
// The longest frame a recording mixes in one go; longer ones are mixed in pieces.
constexpr size_t kBlockFrames = 8192;
// Frames after a stop before a silent track's samples go: well past its fade and the device's
// buffer.
constexpr int kReleaseMusicFrames = 30;

// Whether SDL has anything to open: asking it with nothing there loads the sound servers' and
// ALSA's libraries (some 3 MiB resident, kept after it fails) only to give up.
bool SoundOutputHere() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    // Any of these names a driver, device or server by hand, perhaps one with no local socket to
    // find, so SDL gets to try.
    if (std::getenv("SDL_AUDIODRIVER") || std::getenv("AUDIODEV") || std::getenv("PULSE_SERVER")) return true;
    namespace fs = std::filesystem;
    std::error_code ec;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string user = runtime ? runtime : "/run/user/" + std::to_string(getuid());
    for (const std::string& socket :
         {user + "/pulse/native", user + "/pipewire-0", std::string("/run/pulse/native")})
        if (fs::exists(socket, ec)) return true;
    if (fs::exists("/dev/dsp", ec)) return true;
    for (fs::directory_iterator it("/dev/snd", ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind("pcmC", 0) == 0) return true;
    return false;
#else
    return true;
#endif
}

void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A 16-bit stereo PCM header for `frames` frames.
void WavHeader(uint8_t (&h)[44], uint64_t frames) {
    // Each frame is 4 bytes. The cap leaves room for the 36 header bytes added to the RIFF size,
    // which would otherwise wrap past 32 bits; 1000 frames give data 4000 and a RIFF size of 4036.
    const uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(frames * 4, 0xFFFFFFFFull - 36));
    std::memcpy(h, "RIFF", 4);
    Put32(h + 4, 36 + data);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1);
    Put16(h + 22, 2);
    Put32(h + 24, MixingAudioBackend::kFrequency);
    Put32(h + 28, MixingAudioBackend::kFrequency * 4);
    Put16(h + 32, 4);
    Put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, data);
}

void ToLittleEndian16(int16_t* s, size_t n) {
    if constexpr (SDL_BYTEORDER == SDL_BIG_ENDIAN)
        for (size_t i = 0; i < n; ++i) s[i] = static_cast<int16_t>(SDL_Swap16(static_cast<uint16_t>(s[i])));
}
}  // namespace

bool MixingAudioBackend::WavOut::Open(const std::string& path) {
    file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    uint8_t h[44];
    WavHeader(h, 0);
    // The header with 0 frames holds the first 44 bytes until Close writes the real counts over
    // it. On a short write the file stays open, marked failed, until Close.
    failed = std::fwrite(h, 1, sizeof h, file) != sizeof h;
    return !failed;
}

void MixingAudioBackend::WavOut::Write(const int16_t* stereo, size_t n) {
    if (!file || failed) return;
    if (std::fwrite(stereo, 4, n, file) != n) {
        failed = true;
        return;
    }
    frames += n;
}

bool MixingAudioBackend::WavOut::Close() {
    if (!file) return !failed;
    // The header counts the frames only once they are all on the disk.
    if (!failed && std::fflush(file) != 0) failed = true;
    if (!failed) {
        uint8_t h[44];
        WavHeader(h, frames);
        failed = std::fseek(file, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, file) != sizeof h ||
                 std::fflush(file) != 0;
    }
    if (std::fclose(file) != 0) failed = true;
    file = nullptr;
    return !failed;
}

MixingAudioBackend::MixingAudioBackend() : AudioBackend(kVoices), _voiceOf(kVoices, -1) {
    _decoded.reserve(32);
    _music.reserve(32);
    // The track that plays and one fading out under it: starting music allocates nothing.
    _streams.reserve(8);
    for (int i = 0; i < 2; ++i) _streams.push_back(std::make_unique<AudioStream>());
}

std::unique_ptr<MixingAudioBackend> MixingAudioBackend::OpenDevice() {
    // Set only when this call starts the subsystem; one that was already running, as after an
    // earlier failed open, is not shut down with the back end.
    bool owns = false;
    if (!SDL_WasInit(SDL_INIT_AUDIO) && !SoundOutputHere()) {
        Log::WarningOnce("audio.device", "no sound server or device here; sound is off");
        return nullptr;
    }
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Log::WarningOnce("audio.device", "no audio device (%s); sound is off", SDL_GetError());
            return nullptr;
        }
        owns = true;
    }
    std::unique_ptr<MixingAudioBackend> b(new MixingAudioBackend());
    SDL_AudioSpec want{};
    want.freq = kFrequency;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kBufferFrames;
    want.callback = &MixingAudioBackend::Callback;
    // The callback gets this plain pointer, so the object must stay at its address until the
    // device is closed.
    want.userdata = b.get();
    // No format changes allowed: SDL converts to whatever the hardware wants, so the mix itself
    // is always the one a recording holds.
    SDL_AudioSpec have{};
    b->_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (b->_device == 0) {
        // The subsystem stays up: shutting it down again stalls for a tenth of a second, and a
        // later open finds it ready.
        Log::WarningOnce("audio.device", "cannot open the audio device (%s); sound is off", SDL_GetError());
        return nullptr;
    }
    b->_ownsAudioSubsystem = owns;
    SDL_PauseAudioDevice(b->_device, 0);
    return b;
}

std::unique_ptr<MixingAudioBackend> MixingAudioBackend::OpenRecorder(const std::string& path,
                                                                     const std::string& stemsPrefix) {
    std::unique_ptr<MixingAudioBackend> b(new MixingAudioBackend());
    if (!b->_out.Open(path)) {
        Log::Error("cannot write the recording '%s'", path.c_str());
        return nullptr;
    }
    if (!stemsPrefix.empty()) {
        if (!b->_musicOut.Open(stemsPrefix + ".music.wav") ||
            !b->_effectsOut.Open(stemsPrefix + ".effects.wav"))
            Log::Warning("cannot write the stems '%s.*.wav'; only the mix is recorded", stemsPrefix.c_str());
        b->_musicStem.resize(2 * kBlockFrames);
        b->_effectsStem.resize(2 * kBlockFrames);
        b->_stemBlock.resize(2 * kBlockFrames);
    }
    b->_block.resize(2 * kBlockFrames);
    return b;
}

MixingAudioBackend::~MixingAudioBackend() {
    if (_device) {
        // Closing the device ends the callback, so from here nothing mixes while the samples below
        // are freed, and Lock has no device left to lock.
        SDL_CloseAudioDevice(_device);
        _device = 0;
        if (_ownsAudioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    CloseRecording();
    ReleaseClips();
}

bool MixingAudioBackend::CloseRecording() {
    // All three are closed before the results are joined; a chained && would leave later files
    // open after a failure.
    const bool mix = _out.Close();
    const bool music = _musicOut.Close();
    const bool effects = _effectsOut.Close();
    return mix && music && effects;
}

void MixingAudioBackend::Lock() const {
    // A recording mixes on the thread that calls DeviceAdvance, so without a device there is
    // nothing to lock. SDL lets the same thread nest this lock as long as each one is undone.
    if (_device) SDL_LockAudioDevice(_device);
}

void MixingAudioBackend::Unlock() const {
    if (_device) SDL_UnlockAudioDevice(_device);
}

void MixingAudioBackend::Callback(void* self, uint8_t* stream, int len) {
    auto* b = static_cast<MixingAudioBackend*>(self);
    // `len` is in bytes, 4 to a stereo frame. SDL holds the device lock while this runs, which is
    // what keeps it apart from the code between Lock and Unlock.
    b->_mixer.Mix(reinterpret_cast<int16_t*>(stream), len / 4);
}

void MixingAudioBackend::ReleaseClips() {
    Lock();
    StopAll();
    _mixer = SoftMixer(kFrequency);  // not even a fading voice may read freed samples
    Unlock();
    // `_decoded` and `_music` hold plain pointers to clips, so this must run before the clips are
    // destroyed.
    for (AudioClip* c : _decoded) {
        c->_pcm.clear();
        c->_pcm.shrink_to_fit();
        c->_pcmFailed = false;
    }
    _decoded.clear();
    _music.clear();
    for (auto& stream : _streams) stream->Close();
}

void MixingAudioBackend::ReleaseSilentMusic() {
    // One lock spans the test and the freeing, so the callback cannot be reading samples as they
    // go. A clip still read stays listed for a later pass.
    Lock();
    for (auto& stream : _streams)
        if (stream->open() && !_mixer.Reads(*stream)) stream->Close();
    for (auto it = _music.begin(); it != _music.end();) {
        AudioClip* c = *it;
        if (_mixer.Reads(c->_pcm)) {
            ++it;
            continue;
        }
        c->_pcm.clear();
        c->_pcm.shrink_to_fit();
        _decoded.erase(std::remove(_decoded.begin(), _decoded.end(), c), _decoded.end());
        it = _music.erase(it);
    }
    Unlock();
}

const std::vector<int16_t>* MixingAudioBackend::Pcm(AudioClip& clip) {
    if (!clip._pcm.empty()) return &clip._pcm;
    // A failed clip is not tried again while the flag is set, so a broken file costs one decode,
    // not one per play.
    if (clip._pcmFailed) return nullptr;
    if (!DecodeWhole(clip.path(), kFrequency, clip._pcm)) {
        clip._pcm.clear();
        clip._pcmFailed = true;
        Log::WarningOnce("audio.decode." + clip.key(),
                         "cannot decode audio clip '%s' (PCM WAV or Ogg Vorbis): %s", clip.key().c_str(),
                         SDL_GetError());
        return nullptr;
    }
    _decoded.push_back(&clip);
    return &clip._pcm;
}

// Only the search needs the lock: a stream without a reader gains one only through DeviceStart, on
// this same thread, so Open may read the file without holding up the callback. The unique_ptrs
// keep streams in place for the mixer when the list grows.
AudioStream* MixingAudioBackend::OpenStream(const AudioClip& clip) {
    AudioStream* stream = nullptr;
    Lock();
    for (auto& s : _streams)
        if (!_mixer.Reads(*s)) {
            stream = s.get();
            break;
        }
    Unlock();
    if (!stream) stream = _streams.emplace_back(std::make_unique<AudioStream>()).get();
    return stream->Open(clip, kFrequency) ? stream : nullptr;
}

int MixingAudioBackend::DeviceStart(AudioClip& clip, bool loop, float gain, bool music) {
    int slot = -1;
    for (size_t i = 0; i < _slots.size() && slot < 0; ++i)
        if (!_slots[i].active) slot = static_cast<int>(i);
    if (slot < 0) {
        Log::WarningOnce("audio.voices", "all %d audio voices busy; a sound was dropped", kVoices);
        return -1;
    }
    // Music tries the stream first; when that cannot open, the clip is decoded whole as effects
    // are. Both happen before Lock, so slow file work does not stall the callback.
    AudioStream* stream = music ? OpenStream(clip) : nullptr;
    const std::vector<int16_t>* pcm = stream ? nullptr : Pcm(clip);
    if (music && (stream || pcm)) {
        if (pcm && std::find(_music.begin(), _music.end(), &clip) == _music.end()) _music.push_back(&clip);
        _releaseMusicIn = kReleaseMusicFrames;
    }
    Lock();
    int voice = -1;
    if (stream)
        voice = _mixer.Start(*stream, loop, gain, music);
    else if (pcm)
        voice = _mixer.Start(*pcm, loop, gain, music);
    Unlock();
    _voiceOf[static_cast<size_t>(slot)] = voice;
    // On a device a sound that cannot sound does not start; a recording keeps the silent back
    // end's bookkeeping whatever is heard.
    if (voice < 0 && _device) return -1;
    return slot;
}

void MixingAudioBackend::DeviceStop(int slot) {
    Lock();
    _mixer.Stop(_voiceOf[static_cast<size_t>(slot)]);
    Unlock();
    // Each stop restarts the wait, so the samples are not checked until 30 frames have passed
    // without another start of music or a stop.
    _releaseMusicIn = kReleaseMusicFrames;
}

void MixingAudioBackend::DevicePause(int slot, bool paused) {
    Lock();
    _mixer.SetPaused(_voiceOf[static_cast<size_t>(slot)], paused);
    Unlock();
}

void MixingAudioBackend::DeviceGain(int slot, float gain) {
    Lock();
    _mixer.SetGain(_voiceOf[static_cast<size_t>(slot)], gain);
    Unlock();
}

bool MixingAudioBackend::DeviceFinished(int slot) const {
    if (!_device) {
        const Slot& s = _slots[static_cast<size_t>(slot)];
        // Without a device the play position decides: a clip of length 2 ends from 1.999999 on. A
        // looping one never finishes.
        return !s.loop && s.position >= static_cast<double>(s.length) - kEndSlack;
    }
    Lock();
    const bool done = _mixer.Finished(_voiceOf[static_cast<size_t>(slot)]);
    Unlock();
    return done;
}

void MixingAudioBackend::DeviceAdvance(double realDelta) {
    // Counts 30, 29 … 0: the call that finds 0 releases and leaves -1, which keeps the countdown
    // idle until music starts or a sound stops.
    if (_releaseMusicIn >= 0 && _releaseMusicIn-- == 0) ReleaseSilentMusic();
    for (auto& stream : _streams)
        if (stream->TakeDamage() && stream->clip())
            Log::WarningOnce("audio.damaged." + stream->clip()->key(),
                             "audio clip '%s' is damaged part way; it is silent from there",
                             stream->clip()->key().c_str());
    if (_device || !_out.file) return;
    // The device would play through held time too (silence or paused voices), so it is recorded.
    _clock += realDelta;
    // Rounded from the running total, not per frame, so rounding errors do not add up and the
    // recording keeps pace with the clock.
    const auto target = static_cast<uint64_t>(std::llround(_clock * kFrequency));
    const bool stems = _musicOut.file && _effectsOut.file;
    while (_rendered < target) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(target - _rendered, kBlockFrames));
        _mixer.Mix(_block.data(), static_cast<int>(n), stems ? _musicStem.data() : nullptr,
                   stems ? _effectsStem.data() : nullptr);
        ToLittleEndian16(_block.data(), 2 * n);
        _out.Write(_block.data(), n);
        if (stems) {
            for (auto [stem, out] :
                 {std::pair{&_musicStem, &_musicOut}, std::pair{&_effectsStem, &_effectsOut}}) {
                // Stems come as floats and may pass full scale, so they are clamped first: 1.5
                // becomes 32767, 0.5 becomes 16384.
                for (size_t i = 0; i < 2 * n; ++i)
                    _stemBlock[i] =
                        static_cast<int16_t>(std::lround(std::clamp((*stem)[i], -1.0f, 1.0f) * 32767.0f));
                ToLittleEndian16(_stemBlock.data(), 2 * n);
                out->Write(_stemBlock.data(), n);
            }
        }
        _rendered += n;
    }
}

}  // namespace eng
