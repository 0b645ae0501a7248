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

// An empty plate of the dish stacks; put away once it has fallen off screen.
class UsedDish : public eng::Behaviour {
public:
    void Update() override;
    bool isInvisible() const;
};

}  // namespace game
