/*
 * Keeps the state of each playing sound in a slot and leaves the sounding itself to the Device
 * methods of a subclass. Start fills the slot the device picked and returns a handle; calls that
 * take a handle go through Find, which gives null for a stale one, so they do nothing or report
 * zero or false. Advance moves the positions and frees the slots of ended sounds.
 */
#include "engine/audio/AudioBackend.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"

namespace eng {

AudioBackend::AudioBackend(int slotCount) : _slots(static_cast<size_t>(slotCount)) {}

const AudioBackend::Slot* AudioBackend::Find(Voice v) const {
    if (v.slot < 0 || v.slot >= static_cast<int>(_slots.size())) return nullptr;
    const Slot& s = _slots[static_cast<size_t>(v.slot)];
    return (s.active && s.generation == v.generation) ? &s : nullptr;
}

AudioBackend::Slot* AudioBackend::Find(Voice v) {
    return const_cast<Slot*>(static_cast<const AudioBackend*>(this)->Find(v));
}

Voice AudioBackend::Start(AudioClip& clip, bool loop, float gain, bool music) {
    if (!clip.loaded()) return {};
    gain = std::clamp(gain, 0.0f, 1.0f);
    const int slot = DeviceStart(clip, loop, gain, music);
    if (slot < 0) return {};
    Slot& s = _slots[static_cast<size_t>(slot)];
    s.clip = &clip;
    s.position = 0.0;
    s.length = clip.length();
    s.gain = gain;
    s.loop = loop;
    s.paused = false;
    s.active = true;
    // Handles to the slot's earlier sound stop matching here: if the slot was at 4, the new voice
    // holds 5 and one holding 4 is stale.
    ++s.generation;
    // A sound started while the whole app is held must wait like the rest.
    if (_allPaused) DevicePause(slot, true);
    return {slot, s.generation};
}

void AudioBackend::Stop(Voice v) {
    if (Slot* s = Find(v)) {
        DeviceStop(v.slot);
        s->active = false;
    }
}

void AudioBackend::StopAll() {
    for (size_t i = 0; i < _slots.size(); ++i)
        if (_slots[i].active) {
            DeviceStop(static_cast<int>(i));
            _slots[i].active = false;
        }
}

void AudioBackend::SetPaused(Voice v, bool paused) {
    Slot* s = Find(v);
    if (!s || s->paused == paused) return;
    s->paused = paused;
    // Under a global hold only the flag changes; PauseAll(false) then resumes just the voices
    // whose flag is clear.
    if (!_allPaused) DevicePause(v.slot, paused);
}

void AudioBackend::SetGain(Voice v, float gain) {
    Slot* s = Find(v);
    gain = std::clamp(gain, 0.0f, 1.0f);
    if (!s || s->gain == gain) return;
    s->gain = gain;
    DeviceGain(v.slot, gain);
}

bool AudioBackend::Alive(Voice v) const {
    return Find(v) != nullptr;
}

double AudioBackend::Position(Voice v) const {
    const Slot* s = Find(v);
    return s ? s->position : 0.0;
}

float AudioBackend::Gain(Voice v) const {
    const Slot* s = Find(v);
    return s ? s->gain : 0.0f;
}

void AudioBackend::Advance(double realDelta) {
    for (size_t i = 0; i < _slots.size(); ++i) {
        Slot& s = _slots[i];
        if (!s.active) continue;
        if (!s.paused && !_allPaused) {
            s.position += realDelta;
            // With a length of 2.0, a position of 2.2 wraps to 0.2 in a loop and stops at 2.0
            // otherwise.
            if (s.loop)
                s.position = std::fmod(s.position, static_cast<double>(s.length));
            else
                s.position = std::min(s.position, static_cast<double>(s.length));
        }
        // Asked after the move, so a device can judge the end by the new position.
        if (DeviceFinished(static_cast<int>(i))) s.active = false;
    }
    DeviceAdvance(realDelta);
}

void AudioBackend::PauseAll(bool paused) {
    if (_allPaused == paused) return;
    _allPaused = paused;
    for (size_t i = 0; i < _slots.size(); ++i)
        if (_slots[i].active && !_slots[i].paused) DevicePause(static_cast<int>(i), paused);
}

int AudioBackend::aliveCount() const {
    return static_cast<int>(
        std::count_if(_slots.begin(), _slots.end(), [](const Slot& s) { return s.active; }));
}

}  // namespace eng
