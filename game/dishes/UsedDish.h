#pragma once
#include "engine/core/Component.h"

namespace game {

// An empty plate of the dish stacks; put away once it has fallen off screen.
class UsedDish : public eng::Behaviour {
  public:
    void Update() override;
    bool isInvisible() const;
};

}  // namespace game
