#pragma once
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/platform/PlayerPrefs.h"

namespace game {

// A stored setting: its key in the settings store and the type it is kept as. Only the constants
// below are keys, so a misspelt key, or a key read as another type, does not compile.
template <typename T>
class SettingKey {
  public:
    explicit SettingKey(const char* name) : _name(name) {}
    const std::string& name() const { return _name; }

  private:
    std::string _name;  // made once, so a read or a write builds no string
};

namespace settings {

inline const SettingKey<std::string> kLanguage{"language"};
inline const SettingKey<int> kVibration{"vibration"};
inline const SettingKey<float> kVolumeSFX{"volumeSFX"};
inline const SettingKey<float> kVolumeOST{"volumeOST"};
inline const SettingKey<int> kTutorialDone{"tutorialDone"};
inline const SettingKey<int> kIsFirstTime{"IsFirstTime"};
inline const SettingKey<std::string> kSavedGame{"SavedGame"};
// Score reports that failed, kept for a retry (PlayConsoleManager).
inline const SettingKey<std::string> kPendingScoreReports{"PendingScoreReports"};
// 1: no camera shake, calmer spinning and pop-ups.
inline const SettingKey<int> kReducedMotion{"reducedMotion"};

// Every key, so the store learns each one's type (a value typed by hand keeps it).
inline const auto kAll = std::tie(kLanguage, kVibration, kVolumeSFX, kVolumeOST, kTutorialDone, kIsFirstTime,
                                  kSavedGame, kPendingScoreReports, kReducedMotion);

inline int Get(const SettingKey<int>& key, int fallback = 0) {
    return eng::PlayerPrefs::GetInt(key.name(), fallback);
}
inline float Get(const SettingKey<float>& key, float fallback = 0.0f) {
    return eng::PlayerPrefs::GetFloat(key.name(), fallback);
}
inline std::string Get(const SettingKey<std::string>& key, const std::string& fallback = "") {
    return eng::PlayerPrefs::GetString(key.name(), fallback);
}
inline void Set(const SettingKey<int>& key, int value) {
    eng::PlayerPrefs::SetInt(key.name(), value);
}
inline void Set(const SettingKey<float>& key, float value) {
    eng::PlayerPrefs::SetFloat(key.name(), value);
}
inline void Set(const SettingKey<std::string>& key, const std::string& value) {
    eng::PlayerPrefs::SetString(key.name(), value);
}
template <typename T>
bool Has(const SettingKey<T>& key) {
    return eng::PlayerPrefs::HasKey(key.name());
}
template <typename T>
void Delete(const SettingKey<T>& key) {
    eng::PlayerPrefs::DeleteKey(key.name());
}

// Tells the store the type of every key above.
inline void DeclareKinds() {
    using K = eng::PlayerPrefs::Kind;
    auto declare = [](const auto& key) {
        using T = std::decay_t<decltype(key)>;
        const K kind = std::is_same_v<T, SettingKey<int>>     ? K::Int
                       : std::is_same_v<T, SettingKey<float>> ? K::Float
                                                              : K::String;
        eng::PlayerPrefs::DeclareKind(key.name(), kind);
    };
    std::apply([&](const auto&... key) { (declare(key), ...); }, kAll);
}

// The only values a string setting takes (a value typed by hand outside them is refused).
inline void DeclareChoices(const SettingKey<std::string>& key, std::vector<std::string> choices) {
    eng::PlayerPrefs::DeclareKind(key.name(), eng::PlayerPrefs::Kind::String, std::move(choices));
}

}  // namespace settings

}  // namespace game
