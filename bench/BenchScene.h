#pragma once
#include <cstdint>
#include <vector>

namespace eng {
class ScriptedInputBackend;
}

namespace bench {

constexpr uint64_t kSeed = 77;
constexpr float kStep = 1.0f / 60.0f;

// The game scene as a headless run has it (physics, animation, silent sound), past the fade-in
// with the first plates served; with `bot` the good bot plays from there on, from `seed`.
void StartGame(eng::ScriptedInputBackend& input, bool bot, uint64_t seed = kSeed);
void StopGame();
// A whole game as a headless run plays it: the title, then the good bot's game from `seed`
// through the continue offer, the advert and the bill.
void StartWholeGame(eng::ScriptedInputBackend& input, uint64_t seed = kSeed);

// Percentiles of a set of samples (sorted in place).
struct Stats {
    double mean = 0.0, p50 = 0.0, p99 = 0.0, max = 0.0;
};
Stats Summarise(std::vector<double>& samples);

}  // namespace bench
