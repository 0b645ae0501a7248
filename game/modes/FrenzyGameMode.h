#pragma once
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "game/modes/ModeBehaviour.h"

namespace game {

class Sushi;

// The frenzy: the chef puts the wooden table down, the counter is swept clean, and table plates
// follow one another until the hunger bar, turned frenzy timer, runs out.
class FrenzyGameMode : public ModeBehaviour {
  public:
    // The knock-off: the centre plate goes straight up, the side ones outwards.
    static constexpr float kCenterKnockAngle = 90.0f;
    static constexpr float kLeftKnockAngle = 135.0f;
    static constexpr float kRightKnockAngle = 45.0f;
    static constexpr float kKnockVelocity = 260.0f;
    // Game time between removing the table and handing back, so the last plates can fly off.
    static constexpr float kLeaveDelay = 0.5f;

    eng::Ref<Sushi> _tableSushi;
    bool exited = false;
    TypedListener<void> barExpiredAction, woodenTableSpawnedAction, livesExhaustedAction;
    TypedListener<Sushi*> sushiTappedAction, sushiSpawnedAction;

    void OnStateEnter(eng::Animator& animator, const eng::StateInfo&, int) override;
    // Leaving starts from the timer's expiry, not from the machine.
    void OnStateExit(eng::Animator&, const eng::StateInfo&, int) override {}

    void OnWoodenTableSpawned();
    void OnSushiTapped(Sushi* plate);
    void OnSushiSpawned(Sushi* plate);
    void OnBarExpired();
    void OnLivesExhausted();

    eng::Routine EnterNormal();
    eng::Routine EnterTutorial();
    void TransitionScene();

  private:
    // The leaving steps both routes share, up to the hand-back.
    eng::Routine Leave();
    void OrderTablePlate();
};

}  // namespace game
