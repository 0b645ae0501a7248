#pragma once
#include "engine/core/Component.h"

namespace game {

// On a floating text: removes itself when its animation is over.
class ScoreUpScript : public eng::Behaviour {
  public:
    void Awake() override;
    void OnAnimationEnd();
};

}  // namespace game
