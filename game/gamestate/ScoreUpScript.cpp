/*
 * Gives its game object to EffectPool when the OnAnimationEnd message arrives, instead of
 * destroying it here.
 */
#include "game/gamestate/ScoreUpScript.h"

#include "engine/core/World.h"
#include "game/core/AnimatorNames.h"
#include "game/dishes/EffectPool.h"

namespace game {

void ScoreUpScript::Awake() {
    OnMessage(messages::OnAnimationEnd, [this](std::string_view) { OnAnimationEnd(); });
}

void ScoreUpScript::OnAnimationEnd() {
    EffectPool::Give(gameObject());
}

}  // namespace game
