/*
 * On entering the state, listens for the end of the fade and then sets "EnterFromMain" on the
 * animator that was passed in.
 */
#include "game/modes/EntryFromMainScript.h"

#include "game/core/EventManager.h"

namespace game {

void EntryFromMainScript::OnStateEnter(eng::Animator& animator, const eng::StateInfo&, int) {
    _fadeOutAction = L<&EntryFromMainScript::OnFadeOutEnd>(this);
    _animator = &animator;
    EventManager::StartListening(events::FadeOutFinished, _fadeOutAction);
}

void EntryFromMainScript::OnFadeOutEnd(const Payload&) {
    if (_animator) _animator->SetBool("EnterFromMain", true);
}

}  // namespace game
