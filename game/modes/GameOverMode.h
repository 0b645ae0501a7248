#pragma once
#include "game/modes/ModeBehaviour.h"

namespace game {

// The end of a meal: the clock stays stopped and the totals are shown, with a way to eat again.
class GameOverMode : public ModeBehaviour {
public:
    void OnStateEnter(eng::Animator& animator, const eng::StateInfo&, int) override;
    void Restart();
    void GoHome();

private:
    void Leave(const char* scene);
    bool _restarting = false;
};

}  // namespace game
