/*
 * Keeps the player's settings both in the persistent store and in static copies, so that reading a
 * volume needs no lookup. Awake fills the copies from the store and then sends the volumes to the
 * mixers; a change goes the other way, first into the copy, then into the store, which is saved at
 * once. The language has no copy here and lives in the store alone. Because the copies are static
 * they outlive the component, so ResetStatics has to clear them by hand.
 */
#include "game/persistence/PrefsManager.h"

#include "engine/audio/AudioMixer.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/core/Motion.h"
#include "game/core/Settings.h"
#include "game/persistence/CloudVariables.h"
#include "game/persistence/TextTable.h"

namespace game {

using eng::PlayerPrefs;

// The match is exact: "ja" and "jp" both give "jp", while a longer code such as "fr-CA" falls
// through to "en".
std::string PrefsManager::LanguageFor(const std::string& sys) {
    if (sys == "fr") return "fr";
    if (sys == "de") return "de";
    if (sys == "it") return "it";
    if (sys == "ja" || sys == "jp") return "jp";
    if (sys == "es") return "es";
    return "en";
}

void PrefsManager::Awake() {
    if (!instance)
        instance = this;
    else if (instance != this)
        eng::Destroy(gameObject());
    eng::DontDestroyOnLoad(gameObject());
    if (!settings::Has(settings::kLanguage))
        settings::Set(settings::kLanguage, LanguageFor(eng::Application::systemLanguage()));
    // The copies have to be loaded first, because ApplyStoredVolumes reads only them and not the
    // store.
    LoadStaticCopies();
    ApplyStoredVolumes();
}

void PrefsManager::OnDestroy() {
    // A duplicate that is being destroyed must not clear the pointer to the surviving instance.
    if (instance == this) instance = nullptr;
}

void PrefsManager::LoadStaticCopies() {
    // An absent key leaves the volume or tutorial flag at its present value, whereas reduced
    // motion is overwritten on each load.
    if (settings::Has(settings::kVolumeOST)) volumeOST = settings::Get(settings::kVolumeOST);
    if (settings::Has(settings::kVolumeSFX)) volumeSFX = settings::Get(settings::kVolumeSFX);
    if (settings::Has(settings::kTutorialDone)) tutorialDone = settings::Get(settings::kTutorialDone);
    motion::reduced = settings::Get(settings::kReducedMotion) != 0;
}

void PrefsManager::ApplyStoredVolumes() {
    // Every scene starts with the player's levels, whichever way it was entered.
    eng::AudioMixer::music().SetFloat(eng::AudioMixer::kVolume, volumeOST);
    eng::AudioMixer::effects().SetFloat(eng::AudioMixer::kVolume, volumeSFX);
}

void PrefsManager::DeclareKeyKinds() {
    settings::DeclareKinds();
    // A language the texts do not have is no language to store.
    settings::DeclareChoices(settings::kLanguage,
                             {std::begin(TextTable::kLanguages), std::end(TextTable::kLanguages)});
}

void PrefsManager::SaveSFXVolume(float volume) {
    volumeSFX = volume;
    settings::Set(settings::kVolumeSFX, volume);
    PlayerPrefs::Save();
}

void PrefsManager::SaveOSTVolume(float volume) {
    volumeOST = volume;
    settings::Set(settings::kVolumeOST, volume);
    PlayerPrefs::Save();
}

void PrefsManager::SetTutorialDone() {
    tutorialDone = 1;
    settings::Set(settings::kTutorialDone, 1);
    PlayerPrefs::Save();
}

void PrefsManager::SetReducedMotion(bool reduced) {
    motion::reduced = reduced;
    settings::Set(settings::kReducedMotion, reduced ? 1 : 0);
    PlayerPrefs::Save();
}

// Resets memory only; the stored keys stay, so LoadStaticCopies can bring the settings back.
void PrefsManager::ResetStatics() {
    instance = nullptr;
    volumeOST = volumeSFX = 0.0f;
    tutorialDone = 0;
    motion::reduced = false;
    CloudVariables::highscore = CloudVariables::highEatenDishes = 0;
}

}  // namespace game
