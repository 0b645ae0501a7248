/*
 * Runs ordinary play: it keeps the counter supplied by ordering replacements for plates taken from
 * it, and decides when the game leaves for the frenzy, the flight, the bill or the death scene.
 * Player input arrives as events, subscribed on entry and dropped on exit. The ways to the frenzy
 * and the flight pass through ClearState, which lets the chef finish and an open offer end before
 * the trigger is set. When the bar runs out the clock stops, and either the bill follows or a
 * continue offer opens, which ManagerContinueMenu times and, after a watched video, turns back
 * into play.
 */
#include "game/modes/NormalGameMode.h"

#include <cmath>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/assets/Prefabs.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/core/AnimatorNames.h"
#include "game/core/EventManager.h"
#include "game/core/Templates.h"
#include "game/dishes/ChefServeAnimationScript.h"
#include "game/dishes/Paffe.h"
#include "game/dishes/Sushi.h"
#include "game/frontend/AudioPlayer.h"
#include "game/frontend/MainMenuOptions.h"
#include "game/frontend/ParkedTemplates.h"
#include "game/frontend/SceneFadeTransition.h"
#include "game/gamestate/DishStack.h"
#include "game/gamestate/GameManager.h"
#include "game/gamestate/HungerBar.h"
#include "game/modes/ContinueView.h"
#include "game/modes/TeaCup.h"
#include "game/services/AdShowScript.h"

namespace game {

namespace {
// Null when there is no manager or its cup is not a TeaCup; the callers test for it.
TeaCup* Cup(GameManager* gm) {
    return gm ? dynamic_cast<TeaCup*>(gm->teaCup.Get()) : nullptr;
}
}  // namespace

void NormalGameMode::SetTrigger(const char* name) {
    if (eng::Animator* m = machine()) m->SetTrigger(name);
}

// An empty _gm marks the first visit, when the listeners are made; later entries reuse the same
// objects, so stopping matches what was started. The spawn listener is registered here and stays
// on after the mode is left, which is why OnSushiSpawned has to cope with other modes being in
// charge.
void NormalGameMode::OnStateEnter(eng::Animator& animator, const eng::StateInfo&, int) {
    dishEnabled = true;
    if (_gm) {
        EventManager::TriggerEvent(events::NormalMode);
        _gm->EnableConveyorBeltItems();
    } else {
        TakeGameManager(animator);
        barExpiredAction = L<&NormalGameMode::OnBarExpired>(this);
        sushiTappedAction = L<&NormalGameMode::OnSushiTapped>(this);
        sushiSwipedAction = L<&NormalGameMode::OnSushiSwiped>(this);
        sushiSpawnedAction = L<&NormalGameMode::OnSushiSpawned>(this);
        drinkTeaAction = L<&NormalGameMode::OnDrinkTea>(this);
        teaCupTappedAction = L<&NormalGameMode::OnTeaCupTapped>(this);
        stackFullAction = L<&NormalGameMode::OnStackFull>(this);
        paffeTappedAction = L<&NormalGameMode::OnPaffeTapped>(this);
        livesExhaustedAction = L<&NormalGameMode::OnLivesExhausted>(this);
        EventManager::StartListening(events::SushiSpawned, sushiSpawnedAction);
        EventManager::StartListening(events::BarExpired, barExpiredAction);
    }
    if (!_gm) return;
    // The offer's clock reads this mode's fields: it runs only while the mode is in charge.
    _continueClock = gameObject()->StartRoutine(ManagerContinueMenu());
    Subscribe();
    // A trigger still set from an earlier mode could move the machine out of this state at once.
    for (const char* t : {"enterFrenzy", "SushiFalling", "enterTutorialMode", "returnFromFrenzy"})
        animator.ResetTrigger(t);
    if (_gm->firstTime())
        if (AudioPlayer* ap = _gm->audioPlayer.Get()) ap->PlayGameOST();
    _gm->AllowDishInteraction(true);
    ChefServeAnimationScript* chef = _gm->chef.Get();
    // ClearState switched order taking off on the way out, so it goes back on before the orders
    // below are made.
    if (chef) chef->_isAcceptingOrders = true;
    _gm->ShowWasabiStun(false);
    if (chef) chef->ClearOrders();
    if (_gm->returnFromFrenzy()) {
        // OnStateExit dropped this listener when the frenzy began, so it is taken up again here.
        EventManager::StartListening(events::BarExpired, barExpiredAction);
        _gm->ClearSpots();
        _gm->SetReturnFromFrenzy(false);
    }
    const std::pair<ServingSpot, const char*> spots[] = {{ServingSpot::Center, params::CenterDish},
                                                         {ServingSpot::Left, params::LeftDish},
                                                         {ServingSpot::Right, params::RightDish}};
    // A spot is refilled when it is empty or its plate is destroyed or swiped. If just the left
    // plate is still standing, the chef gets orders for the centre and the right. Old orders were
    // cleared above, so a spot is not ordered twice.
    for (const auto& [spot, state] : spots) {
        Sushi* s = _gm->Spot(spot)->Get();
        if (!s || s->destroyed || s->isSwiped)
            if (chef) chef->MakeOrder({"dish", spot, state});
    }
    _gm->SetDishesInteraction(true);
}

void NormalGameMode::Subscribe() {
    EventManager::StartListening(events::StackFull, stackFullAction);
    EventManager::StartListening(events::SushiSwiped, sushiSwipedAction);
    EventManager::StartListening(events::PaffeTapped, paffeTappedAction);
    EventManager::StartListening(events::DrinkTea, drinkTeaAction);
    EventManager::StartListening(events::TeaTapped, teaCupTappedAction);
    EventManager::StartListening(events::LivesExhausted, livesExhaustedAction);
    EventManager::StartListening(events::SushiTapped, sushiTappedAction);
}

void NormalGameMode::OnStateExit(eng::Animator&, const eng::StateInfo&, int) {
    EventManager::StopListening(events::SushiTapped, sushiTappedAction);
    EventManager::StopListening(events::StackFull, stackFullAction);
    EventManager::StopListening(events::SushiSwiped, sushiSwipedAction);
    // The bar serves as the frenzy's timer, so its expiry there must not reach OnBarExpired. On
    // the way to the flight the listener stays registered.
    if (goingFrenzy) EventManager::StopListening(events::BarExpired, barExpiredAction);
    EventManager::StopListening(events::PaffeTapped, paffeTappedAction);
    EventManager::StopListening(events::DrinkTea, drinkTeaAction);
    EventManager::StopListening(events::TeaTapped, teaCupTappedAction);
    EventManager::StopListening(events::LivesExhausted, livesExhaustedAction);
    goingFrenzy = false;
    if (_continueClock) gameObject()->StopRoutine(_continueClock);
    _continueClock = 0;
    if (_gm) _gm->SetShowContinue(false);
}

void NormalGameMode::OnSushiSpawned(Sushi* s) {
    if (!s || !_gm || s->servingSpot == ServingSpot::Air || s->servingSpot == ServingSpot::Table) return;
    // A plate the chef was already serving when the counter began to clear, or that lands once the
    // frenzy has the counter, waits for the mode in charge to arm it.
    s->SetTouchAreaEnabled(dishEnabled && _gm->dishesInteractionEnabled() &&
                           !_gm->InFlowState("FrenzyGameMode"));
    if (s->servingSpot == ServingSpot::ConveyorBelt) {
        // Belt plates follow the belt's own switch, which overrides the touch state set just
        // above, and they go on the belt's list instead of a counter spot.
        s->SetTouchAreaEnabled(_gm->enabledConveyorBeltSushis());
        _gm->AddBeltItem(s->root());
    }
    _gm->PutOnSpot(s);
}

// Tap, swipe and power-up handlers all call this first, so whichever comes first takes the
// manager's first action and announces normal play.
void NormalGameMode::FirstAction() {
    if (_gm && _gm->TakeFirstAction()) EventManager::TriggerEvent(events::NormalMode);
}

// Asks for the same type at the same spot. The last field is the spot's name with "Dish" added, so
// a spot named "Left" gives "LeftDish".
void NormalGameMode::OrderReplacement(const Sushi& s) {
    if (ChefServeAnimationScript* chef = _gm ? _gm->chef.Get() : nullptr)
        chef->MakeOrder({std::string(s.type), s.servingSpot, std::string(SpotName(s.servingSpot)) + "Dish"});
}

void NormalGameMode::OnSushiTapped(Sushi* s) {
    FirstAction();
    if (!s || !_gm || s->servingSpot == ServingSpot::Air) return;
    // A roll needs three taps: at a tapCounter of 1 or 2 it stays where it is and no replacement
    // is ordered, at 3 it counts as taken.
    const bool unfinishedRoll = s->isHosomaki && s->tapCounter != 3;
    const bool counter = s->servingSpot == ServingSpot::Center || s->servingSpot == ServingSpot::Left ||
                         s->servingSpot == ServingSpot::Right;
    // Wasabi stuns on a tap, except when the offer is open and the plate is a finished one on the
    // counter.
    if (s->hasWasabi && !(_gm->showContinue() && counter && !unfinishedRoll)) {
        // A scale of zero means the game is stopped, and setting the stun scale then would start
        // it moving again.
        if (eng::Time::timeScale() != 0.0f) eng::Time::SetTimeScale(kStunScale);
        // A second wasabi starts the wait over; the earlier routine would otherwise end the new
        // stun too soon.
        if (wasabiStunCoroutine) gameObject()->StopRoutine(wasabiStunCoroutine);
        wasabiStunCoroutine = gameObject()->StartRoutine(ResetTimeScale(kStunSeconds));
        _gm->ShowWasabiStun(true);
    }
    if (unfinishedRoll || s->servingSpot == ServingSpot::ConveyorBelt) return;
    OrderReplacement(*s);
}

eng::Routine NormalGameMode::ResetTimeScale(float delay) {
    co_await eng::WaitForSeconds(delay);
    eng::Time::SetTimeScale(1.0f);
    if (_gm) _gm->ShowWasabiStun(false);
    // Zero means no stun is running, so the next wasabi does not try to stop a finished routine.
    wasabiStunCoroutine = 0;
}

// Unlike a tap, a swipe takes a roll away whatever its tapCounter, so there is no check for
// unfinished ones.
void NormalGameMode::OnSushiSwiped(Sushi* s) {
    FirstAction();
    if (!s || s->servingSpot == ServingSpot::ConveyorBelt) return;
    OrderReplacement(*s);
}

// Counts full stacks towards the next level, then decides between the frenzy and moving the dishes
// aside. The level count goes on even when the empty bar or the open offer ends the method early.
void NormalGameMode::OnStackFull() {
    if (!_gm) return;
    // Each level asks for as many full stacks as its number: level 3 ends at the third, and level
    // 4 then counts from zero to four.
    if (++_nStackEmptied == _currLevel) {
        EventManager::TriggerEvent(events::LevelIncremented);
        _nStackEmptied = 0;
        ++_currLevel;
    }
    HungerBar* bar = _gm->hungerBar.Get();
    if ((bar && bar->value() <= 0.0f) || _gm->showContinue()) return;
    // A draw of 0 starts the frenzy; any other number pushes the full stacks aside and play goes
    // on.
    if (eng::Random::Range(0, kFrenzyOdds) != 0) {
        if (_gm->dishStack) _gm->dishStack->PushDishesOnTheSide();
        return;
    }
    // Set before ClearState, which can take many frames: from now on OnBarExpired ignores the bar,
    // and OnStateExit knows to drop its listener.
    goingFrenzy = true;
    gameObject()->StartRoutine(ClearState([this] { SetTrigger(params::enterFrenzy); }));
}

void NormalGameMode::OnPaffeTapped(Paffe*) {
    FirstAction();
    if (!_gm) return;
    // The belt is emptied and its items disabled before the flight; the next entry into this mode
    // enables them again.
    _gm->ForceSwipeConveyorBelt();
    _gm->DisableConveyorBeltItems();
    gameObject()->StartRoutine(ClearState([this] { SetTrigger(params::SushiFalling); }));
}

// Closes the counter and runs the action once nothing stands in the way. Dishes and order taking
// are switched off first, so no new order can keep the chef busy during the wait. They stay off
// afterwards, and OnStateEnter switches them back on.
eng::Routine NormalGameMode::ClearState(std::function<void()> action) {
    GameManager* gm = _gm;
    gm->SwitchDishInteraction(false);
    ChefServeAnimationScript* chef = gm->chef.Get();
    if (chef) {
        chef->_isAcceptingOrders = false;
        chef->ClearOrders();
    }
    eng::Ref<ChefServeAnimationScript> chefRef(chef);
    // A named predicate: the compiler destroys captures of a temporary one in a co_await twice.
    auto chefIdle = [&chefRef] { return !chefRef || !chefRef->IsAnimating(); };
    co_await eng::WaitUntil(chefIdle);
    // A continue offer opened meanwhile (the bar ran out) decides first: leaving the mode under it
    // would leave the game frozen with nobody to end the offer.
    auto offerGone = [gm] { return !gm->showContinue(); };
    co_await eng::WaitUntil(offerGone);
    action();
}

// Starts the tea break: the counter and the belt are swept and locked until the cup is tapped. A
// nearly full stack refuses the break, as the sweep could fill it.
void NormalGameMode::OnDrinkTea() {
    if (!_gm) return;
    if (_gm->dishStack && _gm->dishStack->IsAlmostFull()) return;
    _gm->AllowDishInteraction(false);
    // Plates that land during the break read this in OnSushiSpawned and stay untouchable.
    dishEnabled = false;
    _gm->ForceSwipe();
    _gm->ForceSwipeConveyorBelt();
    _gm->SetDishesInteraction(false);
    if (TeaCup* cup = Cup(_gm)) cup->ShowDrinkText();
    _gm->LockConveyorBelt();
    // ManagerContinueMenu reads this, so that resuming from an offer does not unlock the belt in
    // the middle of a break.
    isDrinkTea = true;
}

void NormalGameMode::OnTeaCupTapped() {
    // A tap under the open offer is ignored, since it would open the counter and the belt while
    // the game is stopped.
    if (!_gm || _gm->showContinue()) return;
    EventManager::TriggerEvent(events::TeaDrank);
    dishEnabled = true;
    _gm->SwitchDishInteraction(true);
    if (TeaCup* cup = Cup(_gm)) cup->RemoveDrinkText();
    _gm->UnlockConveyorBelt();
    isDrinkTea = false;
}

void NormalGameMode::OnLivesExhausted() {
    // Plates that land while the scene fades are no longer put on their spots.
    EventManager::StopListening(events::SushiSpawned, sushiSpawnedAction);
    eng::Time::SetTimeScale(0.0f);
    TransitionScene();
}

void NormalGameMode::TransitionScene() {
    FadeToDeathScene();
}

// --- The continue offer ---

ContinueView* NormalGameMode::continueView() const {
    return ContinueView::Of(continueMenu.Get());
}

// Stops the clock, then either sends the game to the bill or opens the continue offer. The clock
// starts again when the offer is accepted and its countdown ends, or when the bill is left.
void NormalGameMode::OnBarExpired() {
    if (goingFrenzy || !_gm) return;
    eng::Time::SetTimeScale(0.0f);
    AdShowScript* ads = AdShowScript::Instance;
    const bool videoReady = ads && ads->rewardedVideoLoaded;
    // A continueMenu that is already there means an offer was made before, so the next expiry
    // leads to the bill. So does having no video loaded or no connection.
    if (continueMenu || !videoReady || !eng::Application::internetReachable()) {
        EventManager::TriggerEvent(events::GameOver);
        if (eng::Animator* m = machine()) m->SetBool(params::GameOver, true);
        return;
    }
    // A power-up taken in this very frame waits for the offer: leaving the mode under the offer
    // would leave nobody to end it, and the game would stand frozen.
    if (eng::Animator* m = machine(); m && m->IsTriggerSet(params::SushiFalling)) {
        m->ResetTrigger(params::SushiFalling);
        // ManagerContinueMenu sets the trigger again once the game has resumed.
        _flyAfterOffer = true;
    }
    EventManager::TriggerEvent(events::ContinueMenu);
    _gm->SetDishesInteraction(false);
    _gm->LockConveyorBelt();
    onRewardedVideoSeen = L<&NormalGameMode::OnRewardedVideoSeen>(this);
    onRewardVideoClosed = L<&NormalGameMode::OnRewardVideoClosed>(this);
    onContinueMenuDown = L<&NormalGameMode::OnContinueMenuDown>(this);
    EventManager::StartListening(events::RewardVideoClosed, onRewardVideoClosed);
    EventManager::StartListening(events::RewardVideoSeen, onRewardedVideoSeen);
    EventManager::StartListening(events::ContinueDown, onContinueMenuDown);
    continueMenu = ParkedTemplates::Take(templates::kContinue);
    if (eng::GameObject* menu = continueMenu.Get())
        if (auto* a = menu->GetComponent<eng::Animator>()) a->SetBool(params::Down, true);
    if (ContinueView* view = continueView()) {
        if (eng::Button* b = view->decline.Get()) b->AddClickHandler([this] { NoContinueGame(); });
        if (eng::Button* b = view->watch.Get()) b->AddClickHandler([this] { ContinueGame(); });
    }
    _gm->ShowWasabiStun(false);
    menuFader = ParkedTemplates::Take(templates::kMenuFader);
    if (eng::GameObject* f = menuFader.Get())
        if (auto* a = f->GetComponent<eng::Animator>()) a->SetTrigger(params::fade);
    // While this is true ClearState holds back its trigger, and taps on the tea cup and full
    // stacks start nothing.
    _gm->SetShowContinue(true);
    // Its rasters are made as it opens, before its first picture.
    eng::RenderSystem::PrepareBeforeNextPicture();
}

void NormalGameMode::OnContinueMenuDown() {
    // The offer's time starts to run when the panel has come down, not when it is opened.
    decrement = true;
}

// Declining only sends the panel up; the game ends in OnMenuUp, when the panel has left. With
// decrement off, the time bar cannot run out on the way.
void NormalGameMode::NoContinueGame() {
    EventManager::StartListening(events::OptionsUp, L<&NormalGameMode::OnMenuUp>(this));
    continueGame = false;
    decrement = false;
    if (eng::GameObject* menu = continueMenu.Get())
        if (auto* a = menu->GetComponent<eng::Animator>()) a->SetBool(params::Down, false);
}

void NormalGameMode::ContinueGame() {
    // Once the offer has gone (closed early, declined, run out) its button shows no more adverts:
    // each one would hold the game again and the bill would never come.
    if (!offerOpen()) return;
    if (AdShowScript* ads = AdShowScript::Instance) ads->UserOptToWatchAd();
}

void NormalGameMode::OnRewardedVideoSeen() {
    // A reward reported after the close may find the panel on its way up: it comes back down.
    // Once the bill is on its way, it is too late.
    if (_offerEnded) return;
    if (!continueGame) {
        continueGame = true;
        continueMenuShown = false;
        if (eng::GameObject* menu = continueMenu.Get())
            if (auto* a = menu->GetComponent<eng::Animator>()) a->SetBool(params::Down, true);
    }
    if (ContinueView* view = continueView()) {
        if (eng::Button* b = view->decline.Get()) b->gameObject()->SetActive(false);
        if (eng::Button* b = view->watch.Get()) b->gameObject()->SetActive(false);
        if (eng::Slider* bar = view->timeBar.Get()) bar->gameObject()->SetActive(false);
        if (eng::GameObject* count = view->countdown.Get()) count->SetActive(true);
    }
    // Switches ManagerContinueMenu from emptying the time bar to counting down to the restart.
    returnedFromReward = true;
    decrement = false;
    // Makes OnRewardVideoClosed ignore the close that follows a reward.
    watchedWholeRewardVideo = true;
}

// Shared by a video closed early and a time bar that ran out. As in a decline, the bill waits for
// OnMenuUp.
void NormalGameMode::SendPanelUpWithoutContinue() {
    EventManager::StartListening(events::OptionsUp, L<&NormalGameMode::OnMenuUp>(this));
    continueGame = false;
    if (eng::GameObject* menu = continueMenu.Get())
        if (auto* a = menu->GetComponent<eng::Animator>()) a->SetBool(params::Down, false);
    // Keeps the time bar, still at zero in the following frames, from sending the panel up again.
    continueMenuShown = true;
}

void NormalGameMode::OnRewardVideoClosed() {
    if (watchedWholeRewardVideo) return;
    SendPanelUpWithoutContinue();
}

void NormalGameMode::OnMenuUp() {
    // After a reward the panel also goes up, but to resume play, so it must not bring the bill.
    if (continueGame) return;
    decrement = false;
    // From here a late reward is refused by OnRewardedVideoSeen.
    _offerEnded = true;
    EventManager::TriggerEvent(events::GameOver);
    if (eng::Animator* m = machine()) m->SetBool(params::GameOver, true);
}

// Runs once a frame while the mode is in charge and does nothing until an offer needs it. Before a
// reward it empties the time bar; after one it counts down and then puts the game back in motion.
// It uses unscaled time, because the offer holds the time scale at zero.
eng::Routine NormalGameMode::ManagerContinueMenu() {
    for (;;) {
        co_await eng::EndOfFrame();
        const float dt = eng::Time::unscaledDeltaTime;
        if (decrement && continueMenu && !returnedFromReward) {
            ContinueView* view = continueView();
            if (eng::Slider* slider = view ? view->timeBar.Get() : nullptr) {
                slider->SetValue(slider->value() - dt);
                if (slider->value() <= 0.0f && !continueMenuShown) SendPanelUpWithoutContinue();
            }
        }
        // A frame that fed no time (an advert over the game, the app away) does not count.
        if (!returnedFromReward || dt <= 0.0f) continue;
        float step = dt;
        if (step > kLongFrame) {
            // The frame that comes back from the video is long and does not count.
            co_await eng::NextFrame();
            step = eng::Time::unscaledDeltaTime;
        }
        countdown -= step;
        // Clamping to exactly 1 makes the equality test below dependable. The text drops the
        // fraction, so 3.4 shows 3; a countdown of 1.02 less a step of 0.05 is raised from 0.97 to
        // 1, shows 1 and resumes in that frame.
        if (countdown <= 1.0f) countdown = 1.0f;
        if (ContinueView* view = continueView())
            if (eng::Text* t = view->countdownText.Get())
                t->text = std::to_string(static_cast<int>(countdown));
        if (countdown != 1.0f) continue;
        EventManager::TriggerEvent(events::Resume);
        if (eng::GameObject* menu = continueMenu.Get())
            if (auto* a = menu->GetComponent<eng::Animator>()) a->SetBool(params::Down, false);
        if (eng::GameObject* f = menuFader.Get())
            if (auto* a = f->GetComponent<eng::Animator>()) a->SetTrigger(params::fade);
        // Ends the countdown, so that later frames do not resume the game again.
        returnedFromReward = false;
        decrement = false;
        // Releases a ClearState that was waiting for the offer to end.
        _gm->SetShowContinue(false);
        // During a tea break the belt and the dishes stay locked until the cup is tapped.
        if (!isDrinkTea) {
            _gm->UnlockConveyorBelt();
            _gm->SetDishesInteraction(true);
        }
        _gm->ForceSwipeConveyorBelt();
        _gm->ForceSwipe();
        eng::Time::SetTimeScale(1.0f);
        if (_flyAfterOffer) {
            _flyAfterOffer = false;
            SetTrigger(params::SushiFalling);
        }
        DishStack* stack = _gm->dishStack.Get();
        // OnStackFull starts nothing while the bar is empty or the offer is open, so stacks filled
        // meanwhile are dealt with here. With 5 dishes to a stack, 10 or more lead to the frenzy,
        // this time without a draw.
        if (stack && static_cast<int>(stack->dishes.size()) >= 2 * stack->maxNumDishesPerStack) {
            if (_gm->chef) _gm->chef->ClearOrders();
            goingFrenzy = true;
            gameObject()->StartRoutine(ClearState([this] { SetTrigger(params::enterFrenzy); }));
        }
    }
}

}  // namespace game
