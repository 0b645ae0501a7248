#include "game/modes/GameOverMode.h"

#include <string>

#include "engine/assets/Prefabs.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/core/EventManager.h"
#include "game/frontend/SceneFadeTransition.h"
#include "game/gamestate/GameManager.h"
#include "game/gamestate/ScoreTracker.h"

namespace game {

void GameOverMode::OnStateEnter(eng::Animator& animator, const eng::StateInfo&, int) {
    TakeGameManager(animator);
    EventManager::TriggerEvent("GameOver");
    eng::GameObject* panel = eng::Prefabs::Instantiate("Prefabs/Totals");
    if (!panel || !_gm) return;
    int plates = 0;
    for (const auto& [price, count] : _gm->_dishesEatenColors) plates += count;
    const int score = _gm->score ? _gm->score->_numericScore : 0;
    // Child 0: the paper; its children: the total, the plates, restart, the icon, home.
    eng::GameObject* paper = panel->GetChild(0);
    if (!paper) return;
    if (auto* t = paper->GetChild(0) ? paper->GetChild(0)->GetComponent<eng::Text>() : nullptr)
        t->text = std::to_string(score) + "円";
    if (auto* t = paper->GetChild(1) ? paper->GetChild(1)->GetComponent<eng::Text>() : nullptr)
        t->text = "🍣 × " + std::to_string(plates);
    if (auto* b = paper->GetChild(2) ? paper->GetChild(2)->GetComponent<eng::Button>() : nullptr)
        b->AddClickHandler([this] { Restart(); });
    if (auto* b = paper->GetChild(4) ? paper->GetChild(4)->GetComponent<eng::Button>() : nullptr)
        b->AddClickHandler([this] { GoHome(); });
}

void GameOverMode::GoHome() { Leave("TestConcurrentAnimations"); }

void GameOverMode::Restart() { Leave("SampleScene"); }

void GameOverMode::Leave(const char* scene) {
    if (_restarting) return;
    _restarting = true;
    EventManager::TriggerEvent("ButtonPressed");
    SceneFadeTransition* fader = SceneFadeTransition::Create(scene, {0.0f, 0.0f, 0.0f, 1.0f}, 1.5f, 1.5f);
    eng::Time::SetTimeScale(1.0f);
    if (fader) fader->StartTransition();
}

}  // namespace game
