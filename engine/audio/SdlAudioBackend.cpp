#include "engine/audio/SdlAudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

namespace eng {

namespace {
int MixVolume(float gain) {
    return static_cast<int>(std::lround(gain * MIX_MAX_VOLUME));
}
}  // namespace

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::Open() {
    bool owns = false;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Log::WarningOnce("audio.device", "no audio device (%s); sound is off", SDL_GetError());
            return nullptr;
        }
        owns = true;
    }
    if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, 2, kBufferFrames) != 0) {
        // The subsystem stays up: shutting it down again stalls for a tenth of a second, and a
        // later open finds it ready.
        Log::WarningOnce("audio.device", "cannot open the audio device (%s); sound is off", Mix_GetError());
        return nullptr;
    }
    Mix_Init(MIX_INIT_OGG);  // for .ogg clips; WAV needs no decoder
    Mix_AllocateChannels(kChannels);
    Mix_ReserveChannels(kMusicChannels);  // channels are picked here, but keep SDL's own choice off them too
    std::unique_ptr<SdlAudioBackend> b(new SdlAudioBackend());
    b->_ownsAudioSubsystem = owns;
    b->_decoded.reserve(32);
    return b;
}

SdlAudioBackend::~SdlAudioBackend() {
    Mix_HaltChannel(-1);
    ReleaseClips();
    Mix_CloseAudio();
    Mix_Quit();
    if (_ownsAudioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioBackend::ReleaseClips() {
    StopAll();
    for (AudioClip* c : _decoded) {
        Mix_FreeChunk(c->_chunk);
        c->_chunk = nullptr;
        c->_chunkFailed = false;
    }
    _decoded.clear();
}

int SdlAudioBackend::DeviceStart(AudioClip& clip, bool loop, float gain, bool music) {
    if (!clip._chunk && !clip._chunkFailed) {
        clip._chunk = Mix_LoadWAV(clip.path().c_str());
        if (clip._chunk) {
            _decoded.push_back(&clip);
        } else {
            clip._chunkFailed = true;
            Log::WarningOnce("audio.decode." + clip.key(), "cannot decode audio clip '%s': %s",
                             clip.key().c_str(), Mix_GetError());
        }
    }
    if (!clip._chunk) return -1;

    int channel = -1;
    if (music)
        for (int c = 0; c < kMusicChannels; ++c)
            if (!Mix_Playing(c)) {
                channel = c;
                break;
            }
    // Music falls back to an effect channel only when both music channels are taken.
    for (int c = kMusicChannels; channel < 0 && c < kChannels; ++c)
        if (!Mix_Playing(c)) channel = c;
    if (channel < 0) {
        Log::WarningOnce("audio.channels", "all %d audio channels busy; a sound was dropped", kChannels);
        return -1;
    }
    // Volume first, so a quiet sound never starts with a click at full level.
    Mix_Volume(channel, MixVolume(gain));
    if (Mix_PlayChannel(channel, clip._chunk, loop ? -1 : 0) < 0) {
        Log::WarningOnce("audio.play", "cannot play audio: %s", Mix_GetError());
        return -1;
    }
    return channel;
}

void SdlAudioBackend::DeviceStop(int slot) {
    Mix_HaltChannel(slot);
}

void SdlAudioBackend::DevicePause(int slot, bool paused) {
    if (paused)
        Mix_Pause(slot);
    else
        Mix_Resume(slot);
}

void SdlAudioBackend::DeviceGain(int slot, float gain) {
    Mix_Volume(slot, MixVolume(gain));
}

bool SdlAudioBackend::DeviceFinished(int slot) const {
    return Mix_Playing(slot) == 0;
}

}  // namespace eng
