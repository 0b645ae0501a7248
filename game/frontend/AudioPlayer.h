#pragma once
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/RoutineScheduler.h"
#include "game/core/Payload.h"

namespace eng {
class AudioClip;
class AudioSource;
}  // namespace eng

namespace game {

class Paffe;
class Sushi;

// Plays the music and the sound effects of a scene: effects follow the bus, the tracks are
// started by direct calls. Subscribes as soon as it is created, so the bus must exist before it.
class AudioPlayer : public eng::Behaviour {
  public:
    static constexpr float kMusicVolume = 0.35f;
    static constexpr float kEatVolume = 1.0f;
    static constexpr float kPlaceVolume = 1.0f;
    static constexpr float kAirSpawnVolume = 0.15f;
    static constexpr float kDeadlyFuguVolume = 0.4f;
    static constexpr float kTableVolume = 1.0f;
    static constexpr float kDrinkVolume = 0.75f;
    static constexpr float kSwipeVolume = 0.2f;
    static constexpr float kPaffeVolume = 0.15f;
    static constexpr float kDoorVolume = 0.5f;
    static constexpr float kLevelUpVolume = 0.6f;
    static constexpr float kButtonVolume = 0.5f;
    static constexpr float kHakaGroundVolume = 1.0f;
    static constexpr float kWasabiVolume = 1.0f;
    static constexpr float kStackFullVolume = 0.7f;
    static constexpr float kTeaReadyVolume = 0.7f;
    static constexpr float kFrenzyVolume = 0.8f;
    static constexpr float kBillVolume = 0.8f;
    static constexpr float kLowHungerVolume = 0.6f;
    static constexpr float kFuguDeathVolume = 1.0f;

    eng::Ref<eng::AudioSource> ost;
    eng::Ref<eng::AudioSource> effects;
    eng::AudioClip* placeSushi = nullptr;
    eng::AudioClip* buttonPressed = nullptr;
    eng::AudioClip* drink = nullptr;
    eng::AudioClip* piattone = nullptr;
    eng::AudioClip* eatSushi = nullptr;
    eng::AudioClip* introOST = nullptr;
    eng::AudioClip* mainOST = nullptr;
    eng::AudioClip* titleOST = nullptr;
    eng::AudioClip* swipeSushi = nullptr;
    eng::AudioClip* airSpawn = nullptr;
    eng::AudioClip* paffeTapped = nullptr;
    eng::AudioClip* deadlyFugu = nullptr;
    eng::AudioClip* doorOpen = nullptr;
    eng::AudioClip* deathOST = nullptr;
    eng::AudioClip* hakaGround = nullptr;
    eng::AudioClip* tutorialOST = nullptr;
    eng::AudioClip* levelUp = nullptr;
    eng::AudioClip* eatWasabi = nullptr;
    eng::AudioClip* stackFull = nullptr;
    eng::AudioClip* teaReady = nullptr;
    eng::AudioClip* frenzy = nullptr;
    eng::AudioClip* billShown = nullptr;
    eng::AudioClip* lowHunger = nullptr;
    eng::AudioClip* fuguDeath = nullptr;
    bool paused = false;

    void Awake() override;
    void Start() override;

    void OnSushiTapped(Sushi* sushi);
    void OnSushiSpawn(Sushi* sushi);
    void OnTableSpawn();
    void OnTeaDrink();
    void OnSushiSwiped(Sushi*);
    void OnPaffeTapped(Paffe*);
    void OnLevelUp();
    void OnDoorOpen();
    void OnButtonPressed();
    void OnDialogPressed();
    void OnGameOver();
    void OnStackFull();
    void OnDrinkTea();
    void OnFrenzyMode();
    void OnHungerLow();
    void OnLivesExhausted();

    void PlayIntro();
    void PlayGameOST();
    void PlayTutorialOST();
    void PlayDeathOST();
    void PlayHakaGround();
    // The bill's own sound as it comes, on the effects: the music stays stopped.
    void PlayBill();
    // The tea is ready (the tutorial's request, which no "DrinkTea" announces).
    void PlayTeaReady();
    // The bill clears the bus to freeze the game; its buttons still click.
    void ListenForButtons();

    // The opening track is followed by the main one; true while that switch waits.
    // True while `clip` is the music playing (or held by the pause).
    bool Playing(const eng::AudioClip* clip) const;
    bool switchPending() const;

  private:
    void LoadClips();
    void Subscribe();
    void PlayMusic(eng::AudioClip* clip, bool loop);
    void PlayEffect(eng::AudioClip* clip, float volumeScale);
    void CancelSwitch();
    eng::Routine changeToMainOST();

    eng::RoutineId _switch = 0;
    bool _subscribed = false;
    bool _clipsLoaded = false;
};

}  // namespace game
