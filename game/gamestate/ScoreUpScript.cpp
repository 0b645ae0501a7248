#include "game/gamestate/ScoreUpScript.h"

#include "engine/core/World.h"

namespace game {

void ScoreUpScript::Awake() {
    OnMessage("OnAnimationEnd", [this](std::string_view) { OnAnimationEnd(); });
}

void ScoreUpScript::OnAnimationEnd() {
    eng::Destroy(gameObject());
}

}  // namespace game
