#pragma once
#include <string_view>

namespace eng {

// One of the two output groups: "Music" and "SFX". Each exposes one parameter, "volume", an
// attenuation in decibels applied to every source routed to it: 0 dB is full level, -80 dB (or
// lower) is silence. Both live for the whole run and start at 0 dB.
class AudioMixer {
  public:
    static constexpr const char* kMusic = "Music";
    static constexpr const char* kEffects = "SFX";
    static constexpr const char* kVolume = "volume";
    static constexpr float kSilentDb = -80.0f;
    static constexpr float kMaxDb = 20.0f;

    // The mixer of that name; null for any other name.
    static AudioMixer* Get(std::string_view name);
    static AudioMixer& music();
    static AudioMixer& effects();
    // Both mixers back to 0 dB (tests).
    static void ResetAll();

    // False (and nothing changes) for a parameter that is not exposed. The volume is clamped to
    // -80 … 20 dB.
    bool SetFloat(std::string_view param, float value);
    bool GetFloat(std::string_view param, float& value) const;

    std::string_view name() const { return _name; }
    float volumeDb() const { return _volumeDb; }
    // Linear gain of the volume parameter: 10^(dB/20), exactly 0 at -80 dB and below.
    float gain() const { return _gain; }
    static float DbToGain(float db);

  private:
    explicit AudioMixer(const char* name) : _name(name) {}
    const char* _name;
    float _volumeDb = 0.0f;
    float _gain = 1.0f;
};

}  // namespace eng
