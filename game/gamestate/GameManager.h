#pragma once
#include <map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "game/core/Listener.h"

namespace eng {
class Animator;
class AudioMixer;
}  // namespace eng

namespace game {

class AudioPlayer;
class ChefServeAnimationScript;
class DishStack;
class HungerBar;
class ScoreTracker;
class Sushi;
class SushiFactory;
class TeaCup;

// The hub of one game at the counter: what the modes drive, the plates on the three spots, the
// plates eaten per price, the items on the belt, the pause protocol.
class GameManager : public eng::Behaviour {
public:
    static constexpr float kDragThreshold = 0.4f;
    // The game manager of the game scene while it is loaded (the trace reads it).
    static inline GameManager* current = nullptr;
    static constexpr float kMutedDb = -80.0f;

    eng::Ref<HungerBar> hungerBar;
    eng::Ref<SushiFactory> _sushiFactory;
    eng::Ref<DishStack> dishStack;
    eng::Ref<ChefServeAnimationScript> chef;
    bool dishesInteractionEnabled = true;
    eng::Ref<Sushi> centerDish;
    eng::Ref<Sushi> leftDish;
    eng::Ref<Sushi> rightDish;
    eng::Ref<eng::Animator> pauseTile;
    eng::Ref<eng::GameObject> wasabiStun;
    std::map<int, int> _dishesEatenColors;
    std::vector<eng::Ref<eng::GameObject>> _conveyorBeltSushis;
    eng::Ref<eng::Behaviour> teaCup;  // the TeaCup
    eng::AudioMixer* ostMixer = nullptr;
    eng::AudioMixer* sfxMixer = nullptr;
    bool returnFromFrenzy = false;
    bool returnFromAir = false;
    bool enabledConveyorBeltSushis = true;
    eng::Ref<AudioPlayer> audioPlayer;
    bool isTutorial = false;
    std::vector<eng::Ref<eng::GameObject>> sushiFalling;
    int sushiFallingNum = 1;
    bool showContinue = false;
    bool firstTime = true;
    // Not a field the modes use: the trace reads the score through it.
    eng::Ref<ScoreTracker> score;

    void Awake() override { current = this; }
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void OnSushiTapped(const Payload& plate);
    void OnPaffeSpawned(const Payload& item);
    void SetDishesInteraction(bool value);
    void ForceSwipe();
    void ForceSwipeConveyorBelt();
    void EndSwipe();
    void LockConveyorBelt();
    void UnlockConveyorBelt();
    void DisableConveyorBeltItems();
    void EnableConveyorBeltItems();
    void TogglePauseMenu();
    void GoHome();
    void ToggleSFXAudio();
    void ToggleOSTAudio();

    // The game flow state machine on this object, when there is one.
    eng::Animator* flow() const;
    bool InFlowState(const char* name) const;
    bool paused() const;
    // The plate at one of the three counter spots.
    eng::Ref<Sushi>* Spot(const std::string& servingSpot);
    // Puts an item that has just come onto the belt on the list of belt items, once.
    void AddBeltItem(eng::GameObject* root);
    // The plate an item of the belt list still is, or nullptr (a power-up, or gone).
    static Sushi* BeltPlate(eng::GameObject* root);

private:
    void FirstActionFromForcedSwipe();
    // Keeps only what is really on the belt now: plates go back to the pool and come out again
    // on the counter, where the belt's locks and forced swipes must not reach them.
    void PruneBeltItems();
    void SwitchBeltItems(bool on, bool platesToo);
    static void ToggleMixer(eng::AudioMixer* mixer);
    void OnAppAway(bool away);
    int _lifecycleToken = 0;
    bool _pauseWhenUp = false;
};

}  // namespace game
