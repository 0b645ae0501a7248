#pragma once
#include "engine/core/Component.h"

namespace game {

// The best values of this device's player for the current process.
class CloudVariables : public eng::Behaviour {
  public:
    static inline int highscore = 0;
    static inline int highEatenDishes = 0;
};

}  // namespace game
