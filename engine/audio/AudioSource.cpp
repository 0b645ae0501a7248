/*
 * Turns play, pause and stop requests into calls on the current back end, keeping just a voice
 * handle and a scale for the clip and for each one-shot. The back end is fetched anew on each
 * call, since it can be swapped between calls. Whether something still sounds is asked of the back
 * end, not stored here; the pause flag is the source's own and covers the clip and the one-shots
 * together.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSystem.h"

namespace eng {

// The cap comes last, so a boosted mixer can lift a quiet source but not past full level: volume
// 0.5 with a mixer gain of 10 gives 5, sent as 1.
float AudioSource::GainFor(float scale) const {
    float g = std::clamp(volume, 0.0f, 1.0f) * std::max(scale, 0.0f);
    if (outputMixer) g *= outputMixer->gain();
    return std::min(g, 1.0f);
}

void AudioSource::Play() {
    AudioBackend& b = AudioSystem::backend();
    b.Stop(_main.voice);
    _main = {};
    // The pause flag covers the whole source, so clearing it for the new clip must also let the
    // held one-shots go on.
    if (_paused) {
        _paused = false;
        for (const Playing& p : _oneShots) b.SetPaused(p.voice, false);
    }
    if (!clip) return;
    const bool music = outputMixer && outputMixer == &AudioMixer::music();
    _main.voice = b.Start(*clip, loop, GainFor(1.0f), music);
}

void AudioSource::Stop() {
    AudioBackend& b = AudioSystem::backend();
    b.Stop(_main.voice);
    _main = {};
    for (Playing& p : _oneShots) {
        b.Stop(p.voice);
        p = {};
    }
    _paused = false;
}

void AudioSource::Pause() {
    if (_paused) return;
    _paused = true;
    AudioBackend& b = AudioSystem::backend();
    b.SetPaused(_main.voice, true);
    for (const Playing& p : _oneShots) b.SetPaused(p.voice, true);
}

void AudioSource::UnPause() {
    if (!_paused) return;
    _paused = false;
    AudioBackend& b = AudioSystem::backend();
    b.SetPaused(_main.voice, false);
    for (const Playing& p : _oneShots) b.SetPaused(p.voice, false);
}

void AudioSource::PlayOneShot(AudioClip* oneShot, float volumeScale) {
    if (!oneShot) return;
    AudioBackend& b = AudioSystem::backend();
    // A free entry if there is one, else the oldest one-shot makes room.
    int index = -1;
    for (int i = 0; i < kMaxOneShots && index < 0; ++i)
        if (!b.Alive(_oneShots[static_cast<size_t>(i)].voice)) index = i;
    // The index moves on only when a busy entry is taken over, and wraps from 7 to 0.
    if (index < 0) {
        index = _nextOneShot;
        _nextOneShot = (_nextOneShot + 1) % kMaxOneShots;
        b.Stop(_oneShots[static_cast<size_t>(index)].voice);
    }
    Playing& p = _oneShots[static_cast<size_t>(index)];
    p.scale = volumeScale;
    p.voice = b.Start(*oneShot, false, GainFor(volumeScale), false);
    // The pause flag was set before this voice existed, so the new voice has to be held
    // separately.
    if (_paused) b.SetPaused(p.voice, true);
}

bool AudioSource::isPlaying() const {
    if (_paused) return false;
    const AudioBackend& b = AudioSystem::backend();
    if (b.Alive(_main.voice)) return true;
    return std::any_of(_oneShots.begin(), _oneShots.end(),
                       [&](const Playing& p) { return b.Alive(p.voice); });
}

float AudioSource::time() const {
    return static_cast<float>(AudioSystem::backend().Position(_main.voice));
}

int AudioSource::oneShotCount() const {
    const AudioBackend& b = AudioSystem::backend();
    return static_cast<int>(std::count_if(_oneShots.begin(), _oneShots.end(),
                                          [&](const Playing& p) { return b.Alive(p.voice); }));
}

float AudioSource::clipGain() const {
    return AudioSystem::backend().Gain(_main.voice);
}

void AudioSource::ApplyGains() {
    AudioBackend& b = AudioSystem::backend();
    b.SetGain(_main.voice, GainFor(_main.scale));
    for (const Playing& p : _oneShots) b.SetGain(p.voice, GainFor(p.scale));
}

// Leaves the pause flag alone, because SetBackend reads it after this call to pause the source
// again.
void AudioSource::ForgetVoices() {
    _main = {};
    _oneShots.fill({});
}

void AudioSource::OnAttach() {
    AudioSystem::Attach(this);
}

void AudioSource::OnDetach() {
    // Stopped first: once the handles are gone with the source, nothing could end its voices.
    Stop();
    AudioSystem::Detach(this);
}

void AudioSource::OnActivityChanged() {
    if (!isActiveAndEnabled()) Stop();
}

}  // namespace eng
