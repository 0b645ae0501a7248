/*
 * Measures what raising an event costs in time and heap allocations, for a flat set of listeners,
 * for handlers that raise again, and for a name without listeners. Each benchmark resets the
 * engine and creates the event host first, because listeners and objects live in state shared by
 * the whole process. Setup stays outside the timed loop, and allocations are the difference
 * between two readings of one running counter, divided by the raises made.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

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
        game::EventManager::ListenUntyped(game::events::SushiTapped,
                                          game::Listener::Of<&Counter::OnEvent>(c));
    }
    // Comes before the first counter reading, so what only the first raise allocates stays out of
    // the average. It needs at least one listener, since counters[0] is the payload.
    game::EventManager::RaiseUntyped(game::events::SushiTapped, game::Payload(counters[0]));  // warm-up
    const uint64_t before = bench::Allocations();
    int64_t raises = 0;
    for (auto _ : state) {
        // The payload is built inside the loop, so its cost is part of the result.
        game::EventManager::RaiseUntyped(game::events::SushiTapped, game::Payload(counters[0]));
        ++raises;
    }
    // Read before state.counters is filled, as adding an entry there can allocate too.
    const uint64_t allocs = bench::Allocations() - before;
    state.counters["allocs_per_raise"] =
        raises ? static_cast<double>(allocs) / static_cast<double>(raises) : 0.0;
    state.SetItemsProcessed(raises);
    eng::Engine::Reset();
}
BENCHMARK(BM_RaiseWithListeners)->Arg(1)->Arg(4)->Arg(8)->Arg(16);

// A raise whose handlers raise again, deeper than the game ever goes (a tap raises three or four
// deep), with a registration of a destroyed owner on every level as a game leaves them.
class Chain : public eng::Behaviour {
  public:
    std::string next;
    int hits = 0;
    void OnEvent(const game::Payload& p) {
        ++hits;
        // An empty name ends the chain; otherwise the next level runs to its end before this
        // handler returns.
        if (!next.empty()) game::EventManager::RaiseUntyped(game::EventName{next}, p);
    }
};

void BM_RaiseNested(benchmark::State& state) {
    eng::Engine::Reset();
    game::EventManager::CreateHost();
    const int depth = static_cast<int>(state.range(0));
    std::vector<std::string> names;
    for (int d = 0; d < depth; ++d) names.push_back("Level" + std::to_string(d));
    for (int d = 0; d < depth; ++d) {
        for (int k = 0; k < 3; ++k) {
            auto* c = eng::CreateGameObject("listener")->AddComponent<Chain>();
            // Only the first of a level's three listeners raises the next one, so the work grows
            // linearly: depth 4 gives 4 raises and 12 handler calls. The last level links to
            // nothing, which also keeps the index in range.
            if (k == 0 && d + 1 < depth) c->next = names[static_cast<size_t>(d + 1)];
            game::EventManager::ListenUntyped(game::EventName{names[static_cast<size_t>(d)]},
                                              game::Listener::Of<&Chain::OnEvent>(c));
        }
        auto* gone = eng::CreateGameObject("gone")->AddComponent<Chain>();
        game::EventManager::ListenUntyped(game::EventName{names[static_cast<size_t>(d)]},
                                          game::Listener::Of<&Chain::OnEvent>(gone));
        eng::Destroy(gone->gameObject());
    }
    eng::Engine::Step(1.0f / 60.0f);  // the destroyed owners go at the end of the frame
    game::EventManager::RaiseUntyped(
        game::EventName{names[0]});  // warm-up: drops the stale ones, sizes the stack
    const uint64_t before = bench::Allocations();
    int64_t raises = 0;
    for (auto _ : state) {
        game::EventManager::RaiseUntyped(game::EventName{names[0]});
        ++raises;
    }
    const uint64_t allocs = bench::Allocations() - before;
    state.counters["allocs_per_raise"] =
        raises ? static_cast<double>(allocs) / static_cast<double>(raises) : 0.0;
    // One pass of the loop raises once on every level, so 10 passes at depth 4 count as 40 items.
    state.SetItemsProcessed(raises * depth);
    eng::Engine::Reset();
}
BENCHMARK(BM_RaiseNested)->Arg(4)->Arg(64);

// A name nobody listens to.
void BM_RaiseUnknown(benchmark::State& state) {
    eng::Engine::Reset();
    game::EventManager::CreateHost();
    // There is no warm-up raise here, so anything the first raise allocates is counted in the
    // average.
    const uint64_t before = bench::Allocations();
    int64_t raises = 0;
    for (auto _ : state) {
        game::EventManager::RaiseUntyped(game::EventName{"NobodyListens"});
        ++raises;
    }
    state.counters["allocs_per_raise"] =
        raises ? static_cast<double>(bench::Allocations() - before) / static_cast<double>(raises) : 0.0;
    eng::Engine::Reset();
}
BENCHMARK(BM_RaiseUnknown);

}  // namespace

BENCHMARK_MAIN();
