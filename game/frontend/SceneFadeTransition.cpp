/*
 * Runs a change of scene as a chain driven by the fader's own animation. Create takes a fader and
 * stores its settings, and StartTransition colours the cover and sets the first bool. From there
 * the clips' end messages lead on: the end of the fade in loads the target and sets the second
 * bool, and the end of the fade out announces it and destroys the fader.
 */
#include "game/frontend/SceneFadeTransition.h"

#include "engine/anim/Animator.h"
#include "engine/assets/Prefabs.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/render/Graphic.h"
#include "game/core/AnimatorNames.h"
#include "game/core/EventManager.h"
#include "game/core/Templates.h"
#include "game/frontend/ParkedTemplates.h"

namespace game {

SceneFadeTransition* SceneFadeTransition::Create(std::string_view targetScene, eng::Color color, float fadeIn,
                                                 float fadeOut) {
    eng::GameObject* f = ParkedTemplates::Take(templates::kSceneFader);
    auto* fader = f ? f->GetComponent<SceneFadeTransition>() : nullptr;
    if (!fader) return nullptr;
    fader->_targetScene.assign(targetScene);
    fader->_color = color;
    fader->speedFadeIn = fadeIn;
    fader->speedFadeOut = fadeOut;
    return fader;
}

void SceneFadeTransition::Awake() {
    // These two messages are the only link from the clips back to the code here; without them the
    // target would not load.
    OnMessage(messages::OnFadeInEnd, [this](std::string_view) { OnFadeInEnd(); });
    OnMessage(messages::OnFadeOutEnd, [this](std::string_view) { OnFadeOutEnd(); });
}

eng::Animator* SceneFadeTransition::animator() const {
    return gameObject()->GetComponent<eng::Animator>();
}

eng::Graphic* SceneFadeTransition::cover() const {
    return gameObject()->GetComponentInChildren<eng::Graphic>();
}

void SceneFadeTransition::StartTransition() {
    eng::Animator* a = animator();
    if (a) a->speed = speedFadeIn;
    if (eng::Graphic* g = cover()) g->color = _color;
    if (a) a->SetBool(params::FadeIn, true);
    // The fader must outlive the scene it started in, since it still has to fade out over the next
    // one and destroy itself.
    eng::DontDestroyOnLoad(gameObject());
}

void SceneFadeTransition::OnFadeInEnd() {
    eng::Animator* a = animator();
    // One animator speed serves both fades, so it is switched between them.
    if (a) a->speed = speedFadeOut;
    eng::SceneManager::LoadScene(_targetScene);
    if (a) a->SetBool(params::FadeOut, true);
}

void SceneFadeTransition::OnFadeOutEnd() {
    EventManager::TriggerEvent(events::FadeOutFinished);
    eng::Destroy(gameObject());
}

}  // namespace game
