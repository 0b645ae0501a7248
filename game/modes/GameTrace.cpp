#include "game/modes/GameTrace.h"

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
    const auto* cup = dynamic_cast<const TeaCup*>(gm.teaCup.Get());
    return cup && cup->requestShown();
}
}  // namespace

void RegisterGameStateTrace() {
    Tracer::SetSnapshot([](Tracer::Json& j) {
        j["scene"] = eng::SceneManager::activeSceneName();
        GameManager* gm = GameManager::current;
        if (!gm || eng::SceneManager::activeSceneName() != "SampleScene") return;
        eng::Animator* flow = gm->flow();
        j["mode"] = flow ? flow->currentStateName() : std::string();
        j["timeScale"] = Tracer::Round(eng::Time::timeScale());
        if (HungerBar* bar = gm->hungerBar.Get()) {
            j["bar"] = Tracer::Round(bar->value());
            j["barMax"] = Tracer::Round(bar->maxValue());
            j["barFactor"] = Tracer::Round(bar->_timeMultiplicativeFactor);
            j["barDraining"] = bar->_decreaseTime;
            j["barFrozen"] = bar->gameOver;
            j["frenzy"] = bar->isFrenzy;
        }
        ScoreTracker* score = gm->score.Get();
        j["score"] = score ? score->_numericScore : 0;
        j["lives"] = score ? score->_remainingLives : 0;
        j["stacked"] = gm->dishStack ? static_cast<int>(gm->dishStack->dishes.size()) : 0;
        j["level"] = gm->_sushiFactory ? gm->_sushiFactory->_maxSushiClass : 1;
        Tracer::Json eaten = Tracer::Json::object();
        for (const auto& [price, count] : gm->_dishesEatenColors) eaten[std::to_string(price)] = count;
        j["eaten"] = std::move(eaten);
        j["firstTime"] = gm->firstTime();
        j["showContinue"] = gm->showContinue();
        j["teaPending"] = TeaPending(*gm);
    });
}

}  // namespace game
