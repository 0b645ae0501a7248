#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/AllocCounter.h"
#include "bench/BenchScene.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/input/ScriptedInputBackend.h"

namespace {

// Logic and physics of one frame at a time: besides the mean that the library prints, the p50,
// p99 and worst frame (µs) and the heap allocations per frame (mean and worst), of every frame
// and of the play frames alone: the frame that loads a scene (a new game's) builds it anew, and
// the frame after starts its new objects, so both count as loading, not as play. The worst play
// frame is given with its index, to look it up in bench_alloc_where's list.
void RunFrames(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> micros;
    micros.reserve(static_cast<size_t>(state.max_iterations));
    const uint64_t before = bench::Allocations();
    uint64_t worstAllocs = 0, playAllocs = 0, worstPlayAllocs = 0, playFrames = 0;
    double worstPlayMicros = 0.0;
    size_t worstPlayFrame = 0;
    bool loadedLastFrame = false;
    for (auto _ : state) {
        const uint64_t a0 = bench::Allocations(), loads0 = eng::SceneManager::loadCount();
        const auto t0 = Clock::now();
        eng::Engine::Step(bench::kStep);
        const auto t1 = Clock::now();
        const uint64_t allocs = bench::Allocations() - a0;
        worstAllocs = std::max(worstAllocs, allocs);
        const bool loaded = eng::SceneManager::loadCount() != loads0;
        const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
        if (!loaded && !loadedLastFrame) {
            ++playFrames;
            playAllocs += allocs;
            worstPlayAllocs = std::max(worstPlayAllocs, allocs);
            if (us > worstPlayMicros) {
                worstPlayMicros = us;
                worstPlayFrame = micros.size();
            }
        }
        loadedLastFrame = loaded;
        micros.push_back(us);
    }
    const double frames = static_cast<double>(micros.size());
    state.counters["allocs_per_frame"] =
        frames > 0 ? static_cast<double>(bench::Allocations() - before) / frames : 0.0;
    state.counters["allocs_max"] = static_cast<double>(worstAllocs);
    state.counters["play_allocs_per_frame"] =
        playFrames ? static_cast<double>(playAllocs) / static_cast<double>(playFrames) : 0.0;
    state.counters["play_allocs_max"] = static_cast<double>(worstPlayAllocs);
    const bench::Stats s = bench::Summarise(micros);
    state.counters["p50_us"] = s.p50;
    state.counters["p99_us"] = s.p99;
    state.counters["max_us"] = s.max;
    state.counters["play_max_us"] = worstPlayMicros;
    state.counters["play_max_frame"] = static_cast<double>(worstPlayFrame);
    bench::StopGame();
}

// A steady frame: the plates wait on the counter, the belt ticks, the chef breathes.
void BM_SteadyFrame(benchmark::State& state) {
    eng::ScriptedInputBackend input;
    bench::StartGame(input, false);
    RunFrames(state);
}
BENCHMARK(BM_SteadyFrame)->Unit(benchmark::kMicrosecond)->Iterations(20000);

// Frames of a game being played by the bot: plates eaten, swiped, served, tea, stacks.
void BM_PlayedFrame(benchmark::State& state) {
    eng::ScriptedInputBackend input;
    bench::StartGame(input, true);
    RunFrames(state);
}
BENCHMARK(BM_PlayedFrame)->Unit(benchmark::kMicrosecond)->Iterations(6000);

// The same after the first minute of play: every pool and cache has what the game needs, so a
// frame should not allocate at all.
void BM_BusyPlayAfterFirstMinute(benchmark::State& state) {
    eng::ScriptedInputBackend input;
    bench::StartGame(input, true);
    for (int i = 0; i < 3600; ++i) eng::Engine::Step(bench::kStep);
    RunFrames(state);
}
BENCHMARK(BM_BusyPlayAfterFirstMinute)->Unit(benchmark::kMicrosecond)->Iterations(36000);

}  // namespace

BENCHMARK_MAIN();
