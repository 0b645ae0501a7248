#pragma once
#include "engine/core/Component.h"

namespace game {

// On the score display: re-arms its pop at the end of each clip.
class BoomScore : public eng::Behaviour {
  public:
    void Awake() override;
    void OnAnimationEnd();
};

}  // namespace game
