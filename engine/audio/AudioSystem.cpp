/*
 * Joins the game's audio sources to one replaceable back end. Sources attach and detach
 * themselves; each frame Run first moves play positions on by real time, then in a later phase
 * sends the sources' gains out. Each way of choosing a back end ends in SetBackend, which stops
 * the old one and clears the sources' voice handles before the new one takes over. Without a back
 * end Run does nothing, and backend() installs a silent one on demand.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/audio/MixingAudioBackend.h"
#include "engine/audio/SilentAudioBackend.h"
#include "engine/core/Time.h"

namespace eng {

AudioSystem& AudioSystem::Instance() {
    // Never destroyed: sources may still detach while other statics are torn down at exit.
    static AudioSystem* instance = [] {
        auto* s = new AudioSystem();
        s->_sources.reserve(64);
        return s;
    }();
    return *instance;
}

void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> b, bool carryOver) {
    std::vector<AudioSource*> playing;
    // Asked before ForgetVoices, since only the old back end can tell which handles are alive.
    // Just the clips begun by Play are carried over; one-shots end with the old back end.
    if (carryOver && _backend)
        for (AudioSource* s : _sources)
            if (s->clip && _backend->Alive(s->_main.voice)) playing.push_back(s);
    if (_backend) _backend->StopAll();
    for (AudioSource* s : _sources) s->ForgetVoices();
    _backend = std::move(b);
    // The app-wide hold is handed on before any source restarts, so nothing sounds during a hold.
    if (_backend) _backend->PauseAll(_allPaused);
    for (AudioSource* s : playing) {
        const bool paused = s->_paused;
        // Play starts the clip from its beginning; a source that was paused is paused again right
        // after, so its state survives the swap.
        s->_paused = false;
        s->Play();
        if (paused) s->Pause();
    }
}

void AudioSystem::OpenDevice() {
    AudioSystem& a = Instance();
    if (a._backend && !a._backend->silent()) return;
    std::unique_ptr<AudioBackend> b = MixingAudioBackend::OpenDevice();
    if (b) a.SetBackend(std::move(b), true);
    a.EnsureRegistered();
}

void AudioSystem::Install(bool silent) {
    AudioSystem& a = Instance();
    if (!a._backend || a._backend->silent() != silent) {
        std::unique_ptr<AudioBackend> b;
        if (!silent) b = MixingAudioBackend::OpenDevice();
        if (!b) b = std::make_unique<SilentAudioBackend>();
        // While the silent back end runs, a request for sound that finds no device makes another
        // silent one; it is dropped here, so current voices live on.
        if (!a._backend || a._backend->silent() != b->silent()) a.SetBackend(std::move(b));
    }
    a.EnsureRegistered();
}

bool AudioSystem::InstallRecorder(const std::string& path, const std::string& stemsPrefix) {
    AudioSystem& a = Instance();
    std::unique_ptr<AudioBackend> b = MixingAudioBackend::OpenRecorder(path, stemsPrefix);
    const bool ok = b != nullptr;
    if (!b) b = std::make_unique<SilentAudioBackend>();
    a.SetBackend(std::move(b));
    a.EnsureRegistered();
    return ok;
}

bool AudioSystem::Shutdown() {
    AudioSystem& a = Instance();
    bool ok = true;
    // Closed by hand because the destructor run by SetBackend cannot report a failed write.
    if (auto* mixing = dynamic_cast<MixingAudioBackend*>(a._backend.get())) ok = mixing->CloseRecording();
    a.SetBackend(nullptr);
    return ok;
}

AudioBackend& AudioSystem::backend() {
    AudioSystem& a = Instance();
    if (!a._backend) a.SetBackend(std::make_unique<SilentAudioBackend>());
    return *a._backend;
}

bool AudioSystem::silent() {
    return backend().silent();
}

void AudioSystem::PauseAll(bool paused) {
    AudioSystem& a = Instance();
    a._allPaused = paused;
    if (a._backend) a._backend->PauseAll(paused);
}

bool AudioSystem::allPaused() {
    return Instance()._allPaused;
}

void AudioSystem::ReleaseClips() {
    AudioSystem& a = Instance();
    for (AudioSource* s : a._sources) s->Stop();
    if (a._backend) {
        a._backend->StopAll();
        a._backend->ReleaseClips();
    }
}

void AudioSystem::EnsureRegistered() {
    World& w = World::Get();
    const auto& systems = w.systems();
    if (std::find(systems.begin(), systems.end(), this) == systems.end()) w.AddSystem(this);
}

void AudioSystem::Attach(AudioSource* s) {
    AudioSystem& a = Instance();
    a._sources.push_back(s);
    a.EnsureRegistered();
}

void AudioSystem::Detach(AudioSource* s) {
    // Runs while a World is being torn down: must not touch World::Get().
    auto& v = Instance()._sources;
    // The last entry fills the gap, so the order of sources is not kept.
    if (auto it = std::find(v.begin(), v.end(), s); it != v.end()) {
        *it = v.back();
        v.pop_back();
    }
}

void AudioSystem::Run(Phase phase) {
    if (!_backend) return;
    if (phase == Phase::AudioClock) {
        // Held clocks (away, an advert over the game) hold the sound too.
        _backend->PauseAll(_allPaused || Time::held());
        _backend->Advance(Time::unscaledDeltaTime);
    } else {
        for (AudioSource* s : _sources) s->ApplyGains();
    }
}

}  // namespace eng
