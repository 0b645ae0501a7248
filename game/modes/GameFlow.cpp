/*
 * Builds the graph that decides which mode may follow which, with one state and one behaviour per
 * mode, starting at EntryFromMain. Normal play and the tutorial are the two hubs: the frenzy and
 * the flying phase are entered from either and lead back to either. GameOver has no transition
 * out; that mode leaves by loading another scene.
 */
#include "game/modes/GameFlow.h"

#include "game/modes/EntryFromMainScript.h"
#include "game/modes/FlyingSushiMode.h"
#include "game/modes/FrenzyGameMode.h"
#include "game/modes/GameOverMode.h"
#include "game/modes/NormalGameMode.h"
#include "game/modes/TutorialGameMode.h"

namespace game {

std::shared_ptr<const eng::AnimatorController> GameFlowController() {
    auto c = std::make_shared<eng::AnimatorController>("GameFlow");
    c->AddBool("EnterFromMain");
    c->AddBool("TutorialDone");
    c->AddTrigger("enterFrenzy");
    c->AddTrigger("SushiFalling");
    c->AddTrigger("enterTutorialMode");
    c->AddTrigger("returnFromFrenzy");
    c->AddBool("GameOver");
    c->AddState("EntryFromMain").AddBehaviour<EntryFromMainScript>();
    c->AddState("TutorialGameMode").AddBehaviour<TutorialGameMode>();
    c->AddState("NormalGameMode").AddBehaviour<NormalGameMode>();
    c->AddState("FrenzyGameMode").AddBehaviour<FrenzyGameMode>();
    c->AddState("FlyingSushiMode").AddBehaviour<FlyingSushiMode>();
    c->AddState("GameOver").AddBehaviour<GameOverMode>();
    c->SetDefaultState("EntryFromMain");
    c->AddTransition("EntryFromMain", "TutorialGameMode").WhenBool("EnterFromMain", true);
    c->AddTransition("TutorialGameMode", "NormalGameMode").WhenBool("TutorialDone", true);
    c->AddTransition("TutorialGameMode", "FrenzyGameMode").WhenTrigger("enterFrenzy");
    c->AddTransition("TutorialGameMode", "FlyingSushiMode").WhenTrigger("SushiFalling");
    c->AddTransition("NormalGameMode", "GameOver").WhenBool("GameOver", true);
    c->AddTransition("NormalGameMode", "FrenzyGameMode").WhenTrigger("enterFrenzy");
    c->AddTransition("NormalGameMode", "FlyingSushiMode").WhenTrigger("SushiFalling");
    c->AddTransition("FrenzyGameMode", "NormalGameMode").WhenTrigger("returnFromFrenzy");
    c->AddTransition("FrenzyGameMode", "TutorialGameMode").WhenTrigger("enterTutorialMode");
    // NormalGameMode keeps its bar handler subscribed during the flying phase, and that handler
    // sets GameOver, so the phase needs its own way to the bill.
    c->AddTransition("FlyingSushiMode", "GameOver").WhenBool("GameOver", true);
    // The trigger that led in also leads back, so it has to be set a second time to end the phase.
    c->AddTransition("FlyingSushiMode", "NormalGameMode").WhenTrigger("SushiFalling");
    c->AddTransition("FlyingSushiMode", "TutorialGameMode").WhenTrigger("enterTutorialMode");
    return c;
}

}  // namespace game
