#include "game/persistence/PrefsManager.h"

#include "engine/audio/AudioMixer.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/core/Motion.h"
#include "game/persistence/CloudVariables.h"

namespace game {

using eng::PlayerPrefs;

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
    if (!PlayerPrefs::HasKey("language"))
        PlayerPrefs::SetString("language", LanguageFor(eng::Application::systemLanguage()));
    LoadStaticCopies();
    ApplyStoredVolumes();
}

void PrefsManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void PrefsManager::LoadStaticCopies() {
    if (PlayerPrefs::HasKey("volumeOST")) volumeOST = PlayerPrefs::GetFloat("volumeOST");
    if (PlayerPrefs::HasKey("volumeSFX")) volumeSFX = PlayerPrefs::GetFloat("volumeSFX");
    if (PlayerPrefs::HasKey("tutorialDone")) tutorialDone = PlayerPrefs::GetInt("tutorialDone");
    motion::reduced = PlayerPrefs::GetInt(kReducedMotionKey, 0) != 0;
}

void PrefsManager::ApplyStoredVolumes() {
    // Every scene starts with the player's levels, whichever way it was entered.
    eng::AudioMixer::music().SetFloat(eng::AudioMixer::kVolume, volumeOST);
    eng::AudioMixer::effects().SetFloat(eng::AudioMixer::kVolume, volumeSFX);
}

void PrefsManager::DeclareKeyKinds() {
    using K = PlayerPrefs::Kind;
    PlayerPrefs::DeclareKind("language", K::String);
    PlayerPrefs::DeclareKind("vibration", K::Int);
    PlayerPrefs::DeclareKind("volumeSFX", K::Float);
    PlayerPrefs::DeclareKind("volumeOST", K::Float);
    PlayerPrefs::DeclareKind("tutorialDone", K::Int);
    PlayerPrefs::DeclareKind(kReducedMotionKey, K::Int);
    PlayerPrefs::DeclareKind("IsFirstTime", K::Int);
    PlayerPrefs::DeclareKind("SavedGame", K::String);
}

void PrefsManager::SaveSFXVolume(float volume) {
    volumeSFX = volume;
    PlayerPrefs::SetFloat("volumeSFX", volume);
    PlayerPrefs::Save();
}

void PrefsManager::SaveOSTVolume(float volume) {
    volumeOST = volume;
    PlayerPrefs::SetFloat("volumeOST", volume);
    PlayerPrefs::Save();
}

void PrefsManager::SetTutorialDone() {
    tutorialDone = 1;
    PlayerPrefs::SetInt("tutorialDone", 1);
    PlayerPrefs::Save();
}

void PrefsManager::SetReducedMotion(bool reduced) {
    motion::reduced = reduced;
    PlayerPrefs::SetInt(kReducedMotionKey, reduced ? 1 : 0);
    PlayerPrefs::Save();
}

void PrefsManager::ResetStatics() {
    instance = nullptr;
    volumeOST = volumeSFX = 0.0f;
    tutorialDone = 0;
    motion::reduced = false;
    CloudVariables::highscore = CloudVariables::highEatenDishes = 0;
}

}  // namespace game
