#pragma once
#include <string>

#include "engine/core/Component.h"

namespace game {

// The player's settings: fills in the language on first start and keeps static copies of the
// stored volumes and the tutorial flag. Lives for the whole run; a later copy removes itself.
class PrefsManager : public eng::Behaviour {
  public:
    static inline PrefsManager* instance = nullptr;
    static inline float volumeOST = 0.0f;
    static inline float volumeSFX = 0.0f;
    static inline int tutorialDone = 0;

    void Awake() override;
    void OnDestroy() override;

    static void SaveSFXVolume(float volume);
    static void SaveOSTVolume(float volume);
    static void SetTutorialDone();
    static void SetReducedMotion(bool reduced);

    // The code stored for a system language ("fr" → "fr", "ja" → "jp", anything unknown → "en").
    static std::string LanguageFor(const std::string& systemLanguage);
    // Loads the keys into the static copies (what Awake does after the language).
    static void LoadStaticCopies();
    // Sets the two mixers to the static copies.
    static void ApplyStoredVolumes();
    // Tells the store the type of every key the game reads, so hand-typed values keep it.
    static void DeclareKeyKinds();
    static void ResetStatics();
};

}  // namespace game
