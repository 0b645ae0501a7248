#pragma once
#include <map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "game/core/Listener.h"
#include "game/dishes/ServingSpot.h"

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
    // More than the plate pool holds, with the belt's power-ups besides.
    static constexpr size_t kListedPlates = 64;
    static void PrewarmEffects();
    static void PrepareLateMenus();
    // The game manager of the game scene while it is loaded (the trace reads it).
    static inline GameManager* current = nullptr;
    static constexpr float kMutedDb = -80.0f;

    eng::Ref<HungerBar> hungerBar;
    eng::Ref<SushiFactory> _sushiFactory;
    eng::Ref<DishStack> dishStack;
    eng::Ref<ChefServeAnimationScript> chef;
    eng::Ref<eng::Animator> pauseTile;
    std::map<int, int> _dishesEatenColors;
    std::vector<eng::Ref<eng::GameObject>> _conveyorBeltSushis;
    eng::Ref<eng::Behaviour> teaCup;  // the TeaCup
    eng::AudioMixer* ostMixer = nullptr;
    eng::AudioMixer* sfxMixer = nullptr;
    eng::Ref<AudioPlayer> audioPlayer;
    // Not a field the modes use: the trace reads the score through it.
    eng::Ref<ScoreTracker> score;

    // What the modes change goes through the verbs below; these read it.
    bool dishesInteractionEnabled() const { return _dishesInteractionEnabled; }
    const eng::Ref<Sushi>& centerDish() const { return _centerDish; }
    const eng::Ref<Sushi>& leftDish() const { return _leftDish; }
    const eng::Ref<Sushi>& rightDish() const { return _rightDish; }
    eng::GameObject* wasabiStun() const { return _wasabiStun.Get(); }
    bool returnFromFrenzy() const { return _returnFromFrenzy; }
    bool returnFromAir() const { return _returnFromAir; }
    bool enabledConveyorBeltSushis() const { return _enabledConveyorBeltSushis; }
    bool isTutorial() const { return _isTutorial; }
    const std::vector<eng::Ref<eng::GameObject>>& sushiFalling() const { return _sushiFalling; }
    int sushiFallingNum() const { return _sushiFallingNum; }
    bool showContinue() const { return _showContinue; }
    bool firstTime() const { return _firstTime; }

    void Awake() override { current = this; }
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void OnSushiTapped(Sushi* plate);
    void OnPaffeSpawned(eng::GameObject* item);
    // Arms or disarms the plates on the three spots now.
    void SetDishesInteraction(bool value);
    // Whether plates that land from now on may be touched.
    void AllowDishInteraction(bool allowed) { _dishesInteractionEnabled = allowed; }
    // Both: the plates on the spots now and those that land later.
    void SwitchDishInteraction(bool on);
    // Puts a plate that has just landed on its counter spot (plates of other spots are ignored).
    void PutOnSpot(Sushi* plate);
    // Back from a frenzy: the plates left on the spots go back to the pool, the spots are empty.
    void ClearSpots();
    void ShowWasabiStun(bool shown);
    void SetReturnFromFrenzy(bool value) { _returnFromFrenzy = value; }
    void SetReturnFromAir(bool value) { _returnFromAir = value; }
    void SetTutorial(bool value) { _isTutorial = value; }
    void SetShowContinue(bool value) { _showContinue = value; }
    // The chef throws this many plates into the air.
    void ExpectFallingPlates(int plates);
    void AddFallingPlate(eng::GameObject* root);
    // One plate of the throw caught or gone.
    void FallingPlateDone() { --_sushiFallingNum; }
    // True once a game: the first action at the counter.
    bool TakeFirstAction();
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
    const eng::Ref<Sushi>* Spot(ServingSpot servingSpot) const;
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
    eng::Ref<Sushi>* MutableSpot(ServingSpot servingSpot);

    bool _dishesInteractionEnabled = true;
    eng::Ref<Sushi> _centerDish;
    eng::Ref<Sushi> _leftDish;
    eng::Ref<Sushi> _rightDish;
    eng::Ref<eng::GameObject> _wasabiStun;
    bool _returnFromFrenzy = false;
    bool _returnFromAir = false;
    bool _enabledConveyorBeltSushis = true;
    bool _isTutorial = false;
    std::vector<eng::Ref<eng::GameObject>> _sushiFalling;
    int _sushiFallingNum = 1;
    bool _showContinue = false;
    bool _firstTime = true;
    int _lifecycleToken = 0;
    bool _pauseWhenUp = false;
};

}  // namespace game
