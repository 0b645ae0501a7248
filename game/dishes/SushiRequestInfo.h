#pragma once
#include <string>

namespace game {

// What a serving animation or the belt asks the factory for.
struct SushiRequestInfo {
    std::string type;
    std::string servingSpot;
    std::string animationStateName;
    float entranceSpeed = 1.0f;
};

// An order placed with the chef.
struct OrderInfo {
    std::string type;
    std::string servingSpot;
    std::string animationStateName;
};

}  // namespace game
