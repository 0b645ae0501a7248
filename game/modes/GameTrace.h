#pragma once

namespace game {

// Registers the game state snapshot with the trace: the scene everywhere, and while the game
// scene is loaded its mode, clocks, bar, score, lives, stacks, level and counters.
void RegisterGameStateTrace();

}  // namespace game
