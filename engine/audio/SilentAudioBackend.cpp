#include "engine/audio/SilentAudioBackend.h"

#include "engine/core/Log.h"

namespace eng {

namespace {
// Float frame steps add up to a hair under the clip length; don't keep a sound alive for that.
constexpr double kEndSlack = 1e-6;
}  // namespace

int SilentAudioBackend::DeviceStart(AudioClip&, bool, float, bool) {
    for (size_t i = 0; i < _slots.size(); ++i)
        if (!_slots[i].active) return static_cast<int>(i);
    Log::WarningOnce("audio.silent.full", "silent audio: all %d voices busy, a sound was dropped", kVoices);
    return -1;
}

bool SilentAudioBackend::DeviceFinished(int slot) const {
    const Slot& s = _slots[static_cast<size_t>(slot)];
    return !s.loop && s.position >= static_cast<double>(s.length) - kEndSlack;
}

}  // namespace eng
