/*
 * Hands the tracer a callback that writes the current game state as JSON. The callback captures
 * nothing and looks up the scene and the manager each time it runs, so it can be registered before
 * a game exists. Outside the game scene it stops after the scene name.
 */
#include "game/modes/GameTrace.h"

#include <charconv>

#include "engine/anim/Animator.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "game/core/Tracer.h"
#include "game/dishes/SushiFactory.h"
#include "game/gamestate/DishStack.h"
#include "game/gamestate/GameManager.h"
#include "game/gamestate/HungerBar.h"
#include "game/gamestate/ScoreTracker.h"
#include "game/modes/TeaCup.h"

namespace game {

namespace {
// The cup asks to be drunk and waits for a tap.
bool TeaPending(const GameManager& gm) {
    // dynamic_cast gives null both for a missing cup and for an object of another type, so either
    // counts as not pending.
    const auto* cup = dynamic_cast<const TeaCup*>(gm.teaCup.Get());
    return cup && cup->requestShown();
}
}  // namespace

void RegisterGameStateTrace() {
    Tracer::SetSnapshot([](TraceJson& j) {
        j.Str("scene", eng::SceneManager::activeSceneName());
        GameManager* gm = GameManager::current;
        if (!gm || eng::SceneManager::activeSceneName() != "SampleScene") return;
        eng::Animator* flow = gm->flow();
        j.Str("mode", flow ? std::string_view(flow->currentStateName()) : std::string_view());
        j.Num("timeScale", Tracer::Round(eng::Time::timeScale()));
        // Without a bar its keys are left out, whereas score, lives and stacked below fall back to
        // 0 and level to 1.
        if (HungerBar* bar = gm->hungerBar.Get()) {
            j.Num("bar", Tracer::Round(bar->value()))
                .Num("barMax", Tracer::Round(bar->maxValue()))
                .Num("barFactor", Tracer::Round(bar->_timeMultiplicativeFactor))
                .Bool("barDraining", bar->_decreaseTime)
                .Bool("barFrozen", bar->gameOver)
                .Bool("frenzy", bar->isFrenzy);
        }
        ScoreTracker* score = gm->score.Get();
        j.Int("score", score ? score->_numericScore : 0)
            .Int("lives", score ? score->_remainingLives : 0)
            .Int("stacked", gm->dishStack ? static_cast<int64_t>(gm->dishStack->dishes.size()) : 0)
            .Int("level", gm->_sushiFactory ? gm->_sushiFactory->_maxSushiClass : 1);
        j.Key("eaten").BeginObject();
        for (const auto& [price, count] : gm->_dishesEatenColors) {
            char key[16];
            // to_chars writes no terminating zero, so the key's length comes from the returned
            // end: a price of 120 gives a length of 3.
            const auto end = std::to_chars(key, key + sizeof key, price).ptr;
            j.Int(std::string_view(key, static_cast<size_t>(end - key)), count);
        }
        // Closed before the next keys, which would otherwise land inside "eaten".
        j.EndObject();
        j.Bool("firstTime", gm->firstTime())
            .Bool("showContinue", gm->showContinue())
            .Bool("teaPending", TeaPending(*gm));
    });
}

}  // namespace game
