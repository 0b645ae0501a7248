#pragma once
#include "game/modes/ModeBehaviour.h"

namespace game {

// The tutorial state. A player who has finished the tutorial passes straight through.
class TutorialGameMode : public ModeBehaviour {
public:
    void OnStateEnter(eng::Animator& animator, const eng::StateInfo&, int) override;
};

}  // namespace game
