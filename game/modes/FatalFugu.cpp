/*
 * Hides its picture on waking, then shows and animates it when LivesExhausted arrives. The object
 * survives the scene change and is destroyed by the animation's end message.
 */
#include "game/modes/FatalFugu.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/core/AnimatorNames.h"
#include "game/core/EventManager.h"

namespace game {

void FatalFugu::Awake() {
    EventManager::StartListening(events::LivesExhausted, Listener::Of<&FatalFugu::OnLivesExhausted>(this));
    OnMessage(messages::OnAnimationEnd, [this](std::string_view) { eng::Destroy(gameObject()); });
    // Only the child is hidden; the root, which carries the animator, is left as it is.
    if (eng::GameObject* picture = gameObject()->GetChild(0)) picture->SetActive(false);
}

void FatalFugu::OnLivesExhausted() {
    // Only the first event counts, so a second cannot start the show again.
    if (_shown) return;
    _shown = true;
    // It stays over the purple while the death screen is loaded under it.
    eng::DontDestroyOnLoad(gameObject());
    if (eng::GameObject* picture = gameObject()->GetChild(0)) picture->SetActive(true);
    if (auto* a = gameObject()->GetComponent<eng::Animator>()) a->Play(states::Show);
}

}  // namespace game
