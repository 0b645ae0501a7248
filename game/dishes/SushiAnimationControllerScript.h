#pragma once
#include "engine/core/Component.h"

namespace game {

// On every plate's root: ends the entrance and announces the plate.
class SushiAnimationControllerScript : public eng::Behaviour {
  public:
    static constexpr float kAirSpin = -3.0f;
    static constexpr int kAirPushMax = 15;  // sideways push 0..14
    void Awake() override;
    void OnAnimationEnd();
};

}  // namespace game
