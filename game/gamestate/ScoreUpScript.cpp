/*
 * Hands its object back to the effect pool when the animation's end message arrives.
 */
#include "game/gamestate/ScoreUpScript.h"

#include "engine/core/World.h"
#include "game/dishes/EffectPool.h"

namespace game {

void ScoreUpScript::Awake() {
    OnMessage("OnAnimationEnd", [this](std::string_view) { OnAnimationEnd(); });
}

void ScoreUpScript::OnAnimationEnd() {
    EffectPool::Give(gameObject());
}

}  // namespace game
