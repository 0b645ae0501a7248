#pragma once
#include <functional>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/RoutineScheduler.h"
#include "game/modes/ModeBehaviour.h"

namespace game {

class Paffe;

class ContinueView;
class Sushi;

// Normal play at the counter, and the continue offer when the hunger bar runs out.
class NormalGameMode : public ModeBehaviour {
  public:
    static constexpr float kStunScale = 0.5f;
    static constexpr float kStunSeconds = 1.5f;
    static constexpr int kFrenzyOdds = 4;  // one full stack in four starts a frenzy
    static constexpr float kCountdownStart = 4.0f;
    static constexpr float kDecisionSeconds = 7.0f;  // the continue offer's time bar, in real time
    static constexpr float kLongFrame = 1.0f;

    TypedListener<void> barExpiredAction, drinkTeaAction, teaCupTappedAction, stackFullAction,
        livesExhaustedAction;

    TypedListener<Sushi*> sushiTappedAction, sushiSwipedAction, sushiSpawnedAction;

    TypedListener<Paffe*> paffeTappedAction;
    TypedListener<void> onRewardedVideoSeen, onRewardVideoClosed, onContinueMenuDown;
    int _nStackEmptied = 0;
    int _currLevel = 1;
    bool dishEnabled = true;
    eng::RoutineId wasabiStunCoroutine = 0;
    eng::Ref<eng::GameObject> continueMenu;
    float countdown = kCountdownStart;
    eng::Ref<eng::GameObject> menuFader;
    bool continueGame = true;
    bool decrement = false;
    bool watchedWholeRewardVideo = false;
    bool continueMenuShown = false;
    bool returnedFromReward = false;
    bool goingFrenzy = false;
    bool isDrinkTea = false;

    void OnStateEnter(eng::Animator& animator, const eng::StateInfo&, int) override;
    void OnStateExit(eng::Animator& animator, const eng::StateInfo&, int) override;

    void OnSushiSpawned(Sushi* plate);
    void OnSushiTapped(Sushi* plate);
    void OnSushiSwiped(Sushi* plate);
    void OnStackFull();
    void OnPaffeTapped(Paffe*);
    void OnDrinkTea();
    void OnTeaCupTapped();
    void OnLivesExhausted();
    void OnBarExpired();

    void NoContinueGame();
    void ContinueGame();
    void OnRewardedVideoSeen();
    void OnRewardVideoClosed();
    void OnContinueMenuDown();
    void OnMenuUp();

    eng::Routine ClearState(std::function<void()> action);
    eng::Routine ResetTimeScale(float delay);
    eng::Routine ManagerContinueMenu();
    void TransitionScene();

    // The parts of the continue offer while its panel exists.
    ContinueView* continueView() const;
    // The continue offer is on the table: down, not yet declined, closed or run out.
    bool offerOpen() const { return continueMenu && !_offerEnded && !continueMenuShown; }
    eng::RoutineId continueClock() const { return _continueClock; }

  private:
    void FirstAction();
    void OrderReplacement(const Sushi& s);
    void Subscribe();
    void SendPanelUpWithoutContinue();
    void SetTrigger(const char* name);

    bool _offerEnded = false;     // the panel went up without a continue: the game is over
    bool _flyAfterOffer = false;  // a power-up taken as the bar ran out: its plates fly after the offer
    eng::RoutineId _continueClock = 0;
};

}  // namespace game
