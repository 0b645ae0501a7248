#pragma once
#include "game/modes/ModeBehaviour.h"

namespace game {

// The flow machine's first state: waits until the scene has faded in.
class EntryFromMainScript : public ModeBehaviour {
  public:
    TypedListener<void> _fadeOutAction;
    eng::Animator* _animator = nullptr;

    void OnStateEnter(eng::Animator& animator, const eng::StateInfo&, int) override;
    void OnFadeOutEnd();
};

}  // namespace game
