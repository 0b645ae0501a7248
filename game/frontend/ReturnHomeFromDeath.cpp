/*
 * Sets the game clock running on a tap, then starts the same black fade as the writing's tap.
 */
#include "game/frontend/ReturnHomeFromDeath.h"

#include "engine/core/Time.h"
#include "game/frontend/StartWritingsGameOver.h"

namespace game {

void ReturnHomeFromDeath::OnTap() {
    eng::Time::SetTimeScale(1.0f);
    TransitionScene();
}

void ReturnHomeFromDeath::TransitionScene() {
    FadeHomeFromDeath();
}

}  // namespace game
