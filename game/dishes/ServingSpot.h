#pragma once
#include <optional>
#include <string_view>

#include "game/core/AnimatorNames.h"

namespace game {

// Where a plate is served. The code compares the enum; the names appear only where a spot leaves
// or enters it: the chef's serving requests, the entrance animations' states and the trace.
enum class ServingSpot : unsigned char { None, Center, Left, Right, Table, Air, ConveyorBelt };

// The spot's name; empty for a plate not served yet.
constexpr std::string_view SpotName(ServingSpot spot) {
    switch (spot) {
        case ServingSpot::Center:
            return states::Center;
        case ServingSpot::Left:
            return states::Left;
        case ServingSpot::Right:
            return states::Right;
        case ServingSpot::Table:
            return states::Table;
        case ServingSpot::Air:
            return states::Air;
        case ServingSpot::ConveyorBelt:
            return "ConveyorBelt";
        case ServingSpot::None:
            break;
    }
    return "";
}

// The spot of a name as written in a request; nothing for a name that is no spot.
constexpr std::optional<ServingSpot> ParseServingSpot(std::string_view name) {
    for (ServingSpot s : {ServingSpot::Center, ServingSpot::Left, ServingSpot::Right, ServingSpot::Table,
                          ServingSpot::Air, ServingSpot::ConveyorBelt})
        if (SpotName(s) == name) return s;
    return std::nullopt;
}

// The three spots of the counter, where plates are tapped, swiped and replaced.
constexpr bool IsCounterSpot(ServingSpot spot) {
    return spot == ServingSpot::Center || spot == ServingSpot::Left || spot == ServingSpot::Right;
}

}  // namespace game
