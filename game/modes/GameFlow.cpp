/*
 * Builds the state graph that decides which mode is in charge: parameters first, then one state
 * per mode with its behaviour attached, then the transitions. The machine starts in the entry
 * state, goes to the tutorial once EnterFromMain is true and on to normal play once TutorialDone
 * is true. The frenzy and the flight are detours out of either of those two, and the trigger set
 * on leaving them decides which one they return to. GameOver has no transition out, because the
 * bill leaves by fading to another scene.
 */
#include "game/modes/GameFlow.h"

#include "game/core/AnimatorNames.h"
#include "game/modes/EntryFromMainScript.h"
#include "game/modes/FlyingSushiMode.h"
#include "game/modes/FrenzyGameMode.h"
#include "game/modes/GameOverMode.h"
#include "game/modes/NormalGameMode.h"
#include "game/modes/TutorialGameMode.h"

namespace game {

std::shared_ptr<const eng::AnimatorController> GameFlowController() {
    auto c = std::make_shared<eng::AnimatorController>("GameFlow");
    c->AddBool(params::EnterFromMain);
    c->AddBool(params::TutorialDone);
    c->AddTrigger(params::enterFrenzy);
    c->AddTrigger(params::SushiFalling);
    c->AddTrigger(params::enterTutorialMode);
    c->AddTrigger(params::returnFromFrenzy);
    c->AddBool(params::GameOver);
    c->AddState(states::EntryFromMain).AddBehaviour<EntryFromMainScript>();
    c->AddState(states::TutorialGameMode).AddBehaviour<TutorialGameMode>();
    c->AddState(states::NormalGameMode).AddBehaviour<NormalGameMode>();
    c->AddState(states::FrenzyGameMode).AddBehaviour<FrenzyGameMode>();
    c->AddState(states::FlyingSushiMode).AddBehaviour<FlyingSushiMode>();
    c->AddState(states::GameOver).AddBehaviour<GameOverMode>();
    c->SetDefaultState(states::EntryFromMain);
    c->AddTransition(states::EntryFromMain, states::TutorialGameMode).WhenBool(params::EnterFromMain, true);
    c->AddTransition(states::TutorialGameMode, states::NormalGameMode).WhenBool(params::TutorialDone, true);
    c->AddTransition(states::TutorialGameMode, states::FrenzyGameMode).WhenTrigger(params::enterFrenzy);
    c->AddTransition(states::TutorialGameMode, states::FlyingSushiMode).WhenTrigger(params::SushiFalling);
    // GameOver can be reached from normal play and from the flight; the tutorial and the frenzy
    // have no transition to it.
    c->AddTransition(states::NormalGameMode, states::GameOver).WhenBool(params::GameOver, true);
    c->AddTransition(states::NormalGameMode, states::FrenzyGameMode).WhenTrigger(params::enterFrenzy);
    c->AddTransition(states::NormalGameMode, states::FlyingSushiMode).WhenTrigger(params::SushiFalling);
    c->AddTransition(states::FrenzyGameMode, states::NormalGameMode).WhenTrigger(params::returnFromFrenzy);
    c->AddTransition(states::FrenzyGameMode, states::TutorialGameMode).WhenTrigger(params::enterTutorialMode);
    c->AddTransition(states::FlyingSushiMode, states::GameOver).WhenBool(params::GameOver, true);
    // SushiFalling both starts and ends the flight: set in normal play it leads here, set again in
    // this state it leads back.
    c->AddTransition(states::FlyingSushiMode, states::NormalGameMode).WhenTrigger(params::SushiFalling);
    c->AddTransition(states::FlyingSushiMode, states::TutorialGameMode)
        .WhenTrigger(params::enterTutorialMode);
    return c;
}

}  // namespace game
