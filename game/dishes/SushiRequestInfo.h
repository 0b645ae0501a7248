#pragma once
#include <string>

#include "game/dishes/ServingSpot.h"

namespace game {

// What a serving animation or the belt asks the factory for.
struct SushiRequestInfo {
    std::string type;
    ServingSpot servingSpot = ServingSpot::None;
    std::string animationStateName;
    float entranceSpeed = 1.0f;
};

// An order placed with the chef.
struct OrderInfo {
    std::string type;
    ServingSpot servingSpot = ServingSpot::None;
    std::string animationStateName;
};

}  // namespace game
