#pragma once
#include <functional>

#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "game/modes/ModeBehaviour.h"

namespace game {

class Sushi;

// The bonus after a tapped power-up: the chef throws a burst of plates into the air and the player
// catches them as they fall back through the screen.
class FlyingSushiMode : public ModeBehaviour {
  public:
    static constexpr int kMinPlates = 10;
    static constexpr int kMaxPlatesExcluded = 15;
    static constexpr eng::Vec2 kLaunchForce{0.0f, 120.0f};
    // A plate in the air flies heavier and spins slower than one on the counter: the throw is
    // tuned for unit mass, and a fast spin would flicker its on-screen size at the top edge and
    // put it away before it is seen. The plate gets its own back when its flight ends.
    static constexpr float kFlightMass = 1.0f;
    static constexpr float kFlightInertia = 0.75f;
    static constexpr float kFlightGravityScale = 0.3f;
    static constexpr float kWasabiTimeScale = 0.3f;
    static constexpr float kWasabiSeconds = 2.0f;

    int fallingSushiCounter = kMinPlates;
    TypedListener<Sushi*> sushiSpawnAction, sushiTappedAction;
    TypedListener<void> barExpiredAction, stackFullAction, livesExhaustedAction;
    // Subscribed for the rest of the game: plates land after the phase has ended.
    TypedListener<Sushi*> flightEndedAction;

    void OnStateEnter(eng::Animator& animator, const eng::StateInfo&, int) override;
    void OnStateUpdate(eng::Animator& animator, const eng::StateInfo&, int) override;
    void OnStateExit(eng::Animator&, const eng::StateInfo&, int) override;

    void OnSushiSpawn(Sushi* plate);
    void OnSushiTapped(Sushi* plate);
    void OnStackFull();
    void OnBarExpired() {}  // the normal mode's handler stays subscribed for this
    void OnLivesExhausted();
    void OnFlightEnded(Sushi* plate);

    eng::Routine ResetTimeScale(float delay);
    eng::Routine ClearState(std::function<void()> f);
    void TransitionScene();

  private:
    bool _clearing = false;  // the way back has been started in this visit
    bool _restKnown = false;
    float _restMass = 0.0f;
    float _restInertia = 0.0f;
    void ReturnWith(const char* trigger);
};

}  // namespace game
