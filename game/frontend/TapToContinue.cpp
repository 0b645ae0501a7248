#include "game/frontend/TapToContinue.h"

#include "engine/assets/Prefabs.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "game/core/EventManager.h"
#include "game/frontend/SceneFadeTransition.h"

namespace game {

void TapToContinue::Start() { _shownAt = eng::Time::unscaledTime; }

void TapToContinue::OnTap() {
    if (_done || eng::Time::unscaledTime - _shownAt < ignoreFor) return;
    _done = true;
    EventManager::TriggerEvent("ButtonPressed");
    eng::GameObject* f = eng::Prefabs::Instantiate("Prefabs/SceneFader");
    auto* fader = f ? f->GetComponent<SceneFadeTransition>() : nullptr;
    if (!fader) return;
    fader->_color = fadeColor;
    fader->speedFadeIn = speedFadeIn;
    fader->speedFadeOut = speedFadeOut;
    fader->_targetScene = targetScene;
    eng::Time::SetTimeScale(1.0f);
    fader->StartTransition();
}

}  // namespace game
