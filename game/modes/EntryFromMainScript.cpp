/*
 * Starts the scene's music and holds the flow machine until the fade ends. Entering subscribes to
 * FadeOutFinished, whose handler sets EnterFromMain on the animator remembered at entry.
 */
#include "game/modes/EntryFromMainScript.h"

#include "engine/platform/PlayerPrefs.h"
#include "game/core/AnimatorNames.h"
#include "game/core/EventManager.h"
#include "game/core/Settings.h"
#include "game/frontend/AudioPlayer.h"
#include "game/gamestate/GameManager.h"

namespace game {

void EntryFromMainScript::OnStateEnter(eng::Animator& animator, const eng::StateInfo&, int) {
    _fadeOutAction = L<&EntryFromMainScript::OnFadeOutEnd>(this);
    // Stored before subscribing, because OnFadeOutEnd does nothing without it.
    _animator = &animator;
    EventManager::StartListening(events::FadeOutFinished, _fadeOutAction);
    // The scene's music plays under the fade from its first frame, not once the game begins.
    GameManager* gm = GameManager::current;
    if (AudioPlayer* ap = gm ? gm->audioPlayer.Get() : nullptr) {
        // A value other than 1 counts as not finished and gets the tutorial music.
        if (settings::Get(settings::kTutorialDone) == 1)
            ap->PlayGameOST();
        else
            ap->PlayTutorialOST();
    }
}

void EntryFromMainScript::OnFadeOutEnd() {
    if (_animator) _animator->SetBool(params::EnterFromMain, true);
}

}  // namespace game
