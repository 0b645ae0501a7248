/*
 * Turns a volume in decibels into the linear gain that sources multiply in. SetFloat stores the
 * clamped decibels and the gain worked out from them together, so the two stay in step and reading
 * the gain each frame needs no power function.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace eng {

AudioMixer& AudioMixer::music() {
    static AudioMixer m(kMusic);
    return m;
}

AudioMixer& AudioMixer::effects() {
    static AudioMixer m(kEffects);
    return m;
}

AudioMixer* AudioMixer::Get(std::string_view name) {
    if (name == kMusic) return &music();
    if (name == kEffects) return &effects();
    return nullptr;
}

void AudioMixer::ResetAll() {
    music().SetFloat(kVolume, 0.0f);
    effects().SetFloat(kVolume, 0.0f);
}

float AudioMixer::DbToGain(float db) {
    if (!(db > kSilentDb)) return 0.0f;  // NaN counts as silence too
    // -20 dB gives 10^-1 = 0.1; 20 dB and above give 10.
    return std::pow(10.0f, std::min(db, kMaxDb) / 20.0f);
}

bool AudioMixer::SetFloat(std::string_view param, float value) {
    if (param != kVolume) return false;
    // Kept within the fader's range, so reading back a muted mixer gives exactly -80.
    _volumeDb = std::isnan(value) ? kSilentDb : std::clamp(value, kSilentDb, kMaxDb);
    _gain = DbToGain(_volumeDb);
    return true;
}

bool AudioMixer::GetFloat(std::string_view param, float& value) const {
    if (param != kVolume) return false;
    value = _volumeDb;
    return true;
}

}  // namespace eng
