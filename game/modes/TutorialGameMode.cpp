#include "game/modes/TutorialGameMode.h"

#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/core/EventManager.h"

namespace game {

void TutorialGameMode::OnStateEnter(eng::Animator& animator, const eng::StateInfo&, int) {
    TakeGameManager(animator);
    EventManager::TriggerEvent("TutorialMode");
    if (eng::PlayerPrefs::GetInt("tutorialDone", 0) != 1)
        eng::Log::WarningOnce("tutorial-pending", "the tutorial lessons are not playable yet; starting normal play");
    // The lessons come in a later step; until then every game starts with normal play.
    animator.SetBool("TutorialDone", true);
}

}  // namespace game
