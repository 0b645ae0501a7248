/*
 * Keeps the running total in yen: a plate that counts as eaten adds its price, refreshes the label
 * and, if deadly, may cost a life. The total is held twice, plain and masked, and GuardScore
 * restores the plain one from the masked one, both before an addition and in LateUpdate. Code that
 * changes _numericScore must call Seal afterwards, or the change is rolled back.
 */
#include "game/gamestate/ScoreTracker.h"

#include <string>

#include "engine/anim/Animator.h"
#include "engine/assets/Prefabs.h"
#include "engine/core/Log.h"
#include "engine/ui/Text.h"
#include "game/core/AnimatorNames.h"
#include "game/core/EventManager.h"
#include "game/core/LabelView.h"
#include "game/core/Templates.h"
#include "game/dishes/EffectPool.h"
#include "game/dishes/Sushi.h"

namespace game {

void ScoreTracker::Start() {
    _scoreProp = eng::Prefabs::Instantiate(templates::kGlobalScore);
    _scoreText = LabelView::TextOf(_scoreProp.Get());
    Seal();
    EventManager::StartListening(events::SushiTapped, Listener::Of<&ScoreTracker::OnSushiTapped>(this));
}

void ScoreTracker::OnSushiTapped(Sushi* s) {
    if (!s) return;
    // A hosomaki adds its price only while its tapCounter reads 3; at 1 or 2 the tap is ignored
    // here.
    if (s->isHosomaki && s->tapCounter != 3) return;
    GuardScore();  // a change made earlier in this frame is undone before the plate counts
    _previousScore = _numericScore;
    _numericScore += s->price;
    Seal();
    if (eng::GameObject* p = _scoreProp.Get())
        if (auto* a = p->GetComponent<eng::Animator>()) a->SetTrigger(params::boom);
    if (eng::Text* t = _scoreText.Get()) t->text = std::to_string(_numericScore) + "円";
    if (s->servingSpot == ServingSpot::Air || s->servingSpot == ServingSpot::Table || !s->isDeadly) return;
    // From the starting 1, the first deadly plate gives 0 and raises the event; a further one
    // gives -1 and raises nothing.
    --_remainingLives;
    if (_remainingLives == 0) EventManager::TriggerEvent(events::LivesExhausted);
}

bool ScoreTracker::GuardScore() {
    const uint32_t expected = _guardCopy ^ kGuardMask;
    if (static_cast<uint32_t>(_numericScore) == expected) return false;
    eng::Log::Warning("score changed outside the game (%d, expected %d); put back", _numericScore,
                      static_cast<int32_t>(expected));
    _numericScore = static_cast<int32_t>(expected);
    return true;
}

void ScoreTracker::LateUpdate() {
    GuardScore();
}

}  // namespace game
