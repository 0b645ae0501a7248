#include <benchmark/benchmark.h>

#include "bench/AllocCounter.h"
#include "engine/core/Engine.h"
#include "engine/core/World.h"
#include "game/core/EventManager.h"

namespace {

class Counter : public eng::Behaviour {
public:
    int hits = 0;
    void OnEvent(const game::Payload& p) { hits += p.isObject() ? 1 : 2; }
};

// A raise to a few listeners, as "SushiTapped" has in a game.
void BM_RaiseWithListeners(benchmark::State& state) {
    eng::Engine::Reset();
    game::EventManager::CreateHost();
    const int listeners = static_cast<int>(state.range(0));
    std::vector<Counter*> counters;
    for (int i = 0; i < listeners; ++i) {
        auto* c = eng::CreateGameObject("listener")->AddComponent<Counter>();
        counters.push_back(c);
        game::EventManager::StartListening("SushiTapped", game::Listener::Of<&Counter::OnEvent>(c));
    }
    game::EventManager::TriggerEvent("SushiTapped", game::Payload(counters[0]));  // warm-up
    const uint64_t before = bench::Allocations();
    int64_t raises = 0;
    for (auto _ : state) {
        game::EventManager::TriggerEvent("SushiTapped", game::Payload(counters[0]));
        ++raises;
    }
    const uint64_t allocs = bench::Allocations() - before;
    state.counters["allocs_per_raise"] = raises ? static_cast<double>(allocs) / static_cast<double>(raises) : 0.0;
    state.SetItemsProcessed(raises);
    eng::Engine::Reset();
}
BENCHMARK(BM_RaiseWithListeners)->Arg(1)->Arg(4)->Arg(8)->Arg(16);

// A name nobody listens to.
void BM_RaiseUnknown(benchmark::State& state) {
    eng::Engine::Reset();
    game::EventManager::CreateHost();
    const uint64_t before = bench::Allocations();
    int64_t raises = 0;
    for (auto _ : state) {
        game::EventManager::TriggerEvent("NobodyListens");
        ++raises;
    }
    state.counters["allocs_per_raise"] =
        raises ? static_cast<double>(bench::Allocations() - before) / static_cast<double>(raises) : 0.0;
    eng::Engine::Reset();
}
BENCHMARK(BM_RaiseUnknown);

}  // namespace

BENCHMARK_MAIN();
