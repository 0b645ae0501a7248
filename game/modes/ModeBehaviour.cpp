/*
 * Holds what the modes share: ending the recorded game as a death, with score and plates summed
 * from the eaten dishes, before the fade starts, and fetching the manager afresh on entry.
 */
#include "game/modes/ModeBehaviour.h"

#include "game/frontend/SceneFadeTransition.h"
#include "game/gamestate/GameManager.h"
#include "game/replay/GameRecorder.h"

namespace game {

void ModeBehaviour::FadeToDeathScene() {
    if (const GameManager* gm = GameManager::current) {
        GameResult died{0, 0, true};
        for (const auto& [price, count] : gm->_dishesEatenColors) {
            // Widened before the multiplication, so the product is already 64 bits wide.
            died.score += static_cast<int64_t>(price) * count;
            died.plates += count;
        }
        GameRecorder::EndGame(died);
    }
    if (SceneFadeTransition* fader =
            SceneFadeTransition::Create("GameOver", {0.5f, 0.0f, 0.5f, 1.0f}, 3.0f, 1.0f))
        fader->StartTransition();
}

bool ModeBehaviour::TakeGameManager(eng::Animator& machine) {
    // Read before the assignment below, which would hide a first visit.
    const bool first = _gm == nullptr;
    _gm = machine.gameObject()->GetComponent<GameManager>();
    return first;
}

}  // namespace game
