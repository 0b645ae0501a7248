#include "game/modes/ModeBehaviour.h"

#include "game/gamestate/GameManager.h"

namespace game {

bool ModeBehaviour::TakeGameManager(eng::Animator& machine) {
    const bool first = _gm == nullptr;
    _gm = machine.gameObject()->GetComponent<GameManager>();
    return first;
}

}  // namespace game
