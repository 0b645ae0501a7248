#pragma once
#include "engine/core/Component.h"

namespace game {

// On the wooden table: announces it has arrived.
class WoodenTableAnimationController : public eng::Behaviour {
  public:
    void Awake() override;
    void OnAnimationEnd();
};

}  // namespace game
