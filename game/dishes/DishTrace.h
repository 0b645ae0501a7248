#pragma once

namespace game {

// Teaches the trace how to summarise plates, power-ups and serving requests.
void RegisterDishTraceSummaries();

}  // namespace game
