#include "game/frontend/PortaScript.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/render/LineRenderer.h"
#include "game/core/AnimatorNames.h"
#include "game/core/EventManager.h"
#include "game/core/Templates.h"
#include "game/frontend/AudioPlayer.h"
#include "game/frontend/MainMenuOptions.h"
#include "game/frontend/ParkedTemplates.h"
#include "game/frontend/SceneFadeTransition.h"
#include "game/input/TouchController.h"
#include "game/persistence/PlayConsoleManager.h"

namespace game {

void PortaScript::OnDestroy() {
    if (current == this) current = nullptr;
}

void PortaScript::Start() {
    eng::Application::SetResolutionScale(kResolutionScale);
    initialPosition = transform().position();
    // The game may have stopped the clock on the way out (a pause pressed during the fade home);
    // the door's fade waits in game time, so the title always runs it.
    eng::Time::SetTimeScale(1.0f);
    // Any movement of a finger on the title is a drag.
    TouchController::dragThreshold = 0.0f;
    _lightRayPositions[0] = {0.0f, -kRayHalfLength};
    _lightRayPositions[1] = {0.0f, kRayHalfLength};
    if (eng::LineRenderer* ray = _lightSource.Get())
        ray->SetPositions(_lightRayPositions[0], _lightRayPositions[1]);
    if (AudioPlayer* ap = audioPlayer.Get()) ap->PlayIntro();
    // The fade into the game is built with the title, so opening the door builds nothing.
    ParkedTemplates::Park(templates::kSceneFader, 1);
}

void PortaScript::Update() {
    if (eng::Input::backPressed()) eng::Application::Quit();
    UpdateLightRay();
}

void PortaScript::UpdateLightRay() {
    const float d = (initialPosition.x - transform().position().x) * kRayPerUnit;
    _lightRayPositions[0] = {0.0f, -kRayHalfLength - d};
    _lightRayPositions[1] = {0.0f, d + kRayHalfLength};
    eng::LineRenderer* ray = _lightSource.Get();
    if (!ray) return;
    ray->SetPositions(_lightRayPositions[0], _lightRayPositions[1]);
    ray->startWidth = d + kRayMinWidth;
    ray->endWidth = d + kRayMinWidth;
}

void PortaScript::OnDrag(eng::Vec2 newPos, eng::Vec2 offset, eng::Vec2 touchStartPos) {
    isDragged = true;
    // Only while the finger is left of where it began, so the door never goes right of its rest.
    if (touchStartPos.x - newPos.x > 0.0f)
        transform().SetPosition({newPos.x + offset.x, transform().position().y});
}

void PortaScript::OnSwipe(float, float, eng::Vec2 deltaPos) {
    if (deltaPos.x > kOpenDistance) {
        _flung = true;
        transform().SetPosition(kOpenPosition);
        EventManager::TriggerEvent(events::DoorOpen);
        gameObject()->StartRoutine(TransitionLater());
        return;
    }
    transform().SetPosition(initialPosition);
    isDragged = false;
}

eng::Routine PortaScript::TransitionLater() {
    co_await eng::WaitForSeconds(kTransitionDelay);
    TransitionScene();
}

void PortaScript::ToggleOptionsMenu() {
    if (isDragged) return;
    eng::Animator* tile = optionsMenu.Get();
    if (!tile) return;
    const bool down = tile->GetBool(params::Down);
    if (PlayConsoleManager* cloud = PlayConsoleManager::Instance) cloud->ResetScoreIfSignedOut();
    auto* menu = tile->gameObject()->GetComponent<MainMenuOptions>();
    const bool isUp = menu ? menu->isUp : true;
    bool lower = false;
    if (down) {
        if (isUp) return;  // still coming down
    } else {
        if (!isUp) return;  // still going up
        lower = true;
    }
    EventManager::TriggerEvent(events::ButtonPressed);
    tile->SetBool(params::Down, lower);
    if (eng::Animator* sign = barSign.Get()) sign->SetBool(params::Up, lower);
    if (lower)
        EventManager::TriggerEvent(events::OptionsDown);
    else
        EventManager::TriggerEvent(events::OptionsUp);
}

void PortaScript::StartGame() {
    if (_flung) return;
    _flung = true;
    TransitionScene();
}

void PortaScript::TransitionScene() {
    SceneFadeTransition* fader =
        SceneFadeTransition::Create("SampleScene", {1.0f, 1.0f, 1.0f, 1.0f}, kFadeInSpeed, kFadeOutSpeed);
    if (fader) fader->StartTransition();
}

}  // namespace game
