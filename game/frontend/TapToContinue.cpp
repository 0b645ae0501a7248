/*
 * Waits for one accepted tap, then fades to targetScene: Start notes the unscaled time, and OnTap
 * drops early taps and latches _done so later ones do nothing.
 */
#include "game/frontend/TapToContinue.h"

#include "engine/assets/Prefabs.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "game/core/EventManager.h"
#include "game/frontend/SceneFadeTransition.h"

namespace game {

void TapToContinue::Start() { _shownAt = eng::Time::unscaledTime; }

void TapToContinue::OnTap() {
    // With ignoreFor at 0.6, a tap 0.5 seconds in is dropped.
    if (_done || eng::Time::unscaledTime - _shownAt < ignoreFor) return;
    _done = true;
    EventManager::TriggerEvent(events::ButtonPressed);
    SceneFadeTransition* fader = SceneFadeTransition::Create(targetScene, fadeColor, speedFadeIn, speedFadeOut);
    eng::Time::SetTimeScale(1.0f);
    if (fader) fader->StartTransition();
}

}  // namespace game
