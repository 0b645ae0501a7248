/*
 * Runs the frenzy, in which a tapped plate orders the next one onto a wooden table until the bar
 * expires. Entry clears what is being dragged and asks the chef for the table; its arrival knocks
 * the old dishes away, places the first order and starts the bar draining. BarExpired closes the
 * orders and runs Leave, after which EnterNormal or EnterTutorial sets the trigger for the next
 * state. Leave removes the listeners except the one for SushiSpawned, which uses exited to put
 * away a plate that lands late.
 */
#include "game/modes/FrenzyGameMode.h"

#include "engine/anim/Animator.h"
#include "engine/assets/Prefabs.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "game/core/AnimatorNames.h"
#include "game/core/EventManager.h"
#include "game/dishes/ChefServeAnimationScript.h"
#include "game/dishes/Sushi.h"
#include "game/frontend/SceneFadeTransition.h"
#include "game/gamestate/DishStack.h"
#include "game/gamestate/GameManager.h"
#include "game/gamestate/HungerBar.h"

namespace game {

void FrenzyGameMode::OnStateEnter(eng::Animator& animator, const eng::StateInfo&, int) {
    // Left true from an earlier visit, it would make OnSushiSpawned put away every new table
    // plate.
    exited = false;
    EventManager::TriggerEvent(events::FrenzyMode);
    // The listeners are built only while _gm is still unset, so this test has to stand before
    // TakeGameManager. Later visits reuse the same objects, which Leave also passes to
    // StopListening.
    if (!_gm) {
        barExpiredAction = L<&FrenzyGameMode::OnBarExpired>(this);
        sushiTappedAction = L<&FrenzyGameMode::OnSushiTapped>(this);
        woodenTableSpawnedAction = L<&FrenzyGameMode::OnWoodenTableSpawned>(this);
        sushiSpawnedAction = L<&FrenzyGameMode::OnSushiSpawned>(this);
        livesExhaustedAction = L<&FrenzyGameMode::OnLivesExhausted>(this);
    }
    TakeGameManager(animator);
    if (!_gm) return;
    // Nothing may stay half-dragged under the table.
    _gm->ForceSwipe();
    _gm->ForceSwipeConveyorBelt();
    _gm->AllowDishInteraction(true);
    _gm->DisableConveyorBeltItems();
    EventManager::TriggerEvent(events::LockPaffe);
    EventManager::StartListening(events::BarExpired, barExpiredAction);
    EventManager::StartListening(events::WoodenTableSpawned, woodenTableSpawnedAction);
    EventManager::StartListening(events::SushiTapped, sushiTappedAction);
    EventManager::StartListening(events::SushiSpawned, sushiSpawnedAction);
    EventManager::StartListening(events::LivesExhausted, livesExhaustedAction);
    // Table orders made before the table stands are dropped: on the normal route the chef has
    // stopped accepting them, and the table's arrival switches him back on.
    if (ChefServeAnimationScript* chef = _gm->chef.Get()) chef->PutWoodenTable();
}

void FrenzyGameMode::OrderTablePlate() {
    if (ChefServeAnimationScript* chef = _gm ? _gm->chef.Get() : nullptr)
        chef->MakeOrder({"wooden_table", ServingSpot::Table, params::TableSushi});
}

void FrenzyGameMode::OnWoodenTableSpawned() {
    if (!_gm) return;
    _gm->SetDishesInteraction(true);
    // The list points at the references, not at the dishes, so each dish is looked up just before
    // its own swipe; an empty spot or a destroyed dish is skipped.
    const std::pair<const eng::Ref<Sushi>*, float> knocks[] = {{&_gm->centerDish(), kCenterKnockAngle},
                                                               {&_gm->leftDish(), kLeftKnockAngle},
                                                               {&_gm->rightDish(), kRightKnockAngle}};
    for (const auto& [spot, angle] : knocks)
        if (Sushi* s = spot->Get(); s && !s->destroyed) s->SwipeAway(angle, kKnockVelocity);
    if (DishStack* stack = _gm->dishStack.Get()) stack->MakeDishesFall();
    _gm->AllowDishInteraction(true);
    // Has to precede the order below. The chef would drop an order made earlier, and since later
    // orders come from taps, there might be no plate to tap.
    if (ChefServeAnimationScript* chef = _gm->chef.Get()) chef->_isAcceptingOrders = true;
    OrderTablePlate();
    // The timer waits for the table: only now does the frenzy's time start to run.
    if (HungerBar* bar = _gm->hungerBar.Get()) bar->SetDraining(true);
}

void FrenzyGameMode::OnSushiSpawned(Sushi* s) {
    if (!s || s->destroyed || s->servingSpot != ServingSpot::Table) return;
    // Remembered so that Leave can put the plate away if it is still uneaten when the time is up.
    _tableSushi = s;
    if (exited) {
        // Its entrance began before the timer ran out: it must never become edible.
        s->ResetSushi();
        _tableSushi.Reset();
        return;
    }
    s->SetTouchAreaEnabled(_gm && _gm->dishesInteractionEnabled());
}

void FrenzyGameMode::OnSushiTapped(Sushi* s) {
    // Plates on the belt or in the air bring no table plate; a tap on any other spot does.
    if (!s || s->servingSpot == ServingSpot::ConveyorBelt || s->servingSpot == ServingSpot::Air) return;
    OrderTablePlate();
}

// Closes dishes and orders before the routine starts. OnSushiTapped stays subscribed during the
// delay in Leave, but an order it makes then meets a chef who no longer accepts.
void FrenzyGameMode::OnBarExpired() {
    if (!_gm) return;
    _gm->SwitchDishInteraction(false);
    if (ChefServeAnimationScript* chef = _gm->chef.Get()) {
        chef->_isAcceptingOrders = false;
        chef->ClearOrders();
    }
    gameObject()->StartRoutine(_gm->isTutorial() ? EnterTutorial() : EnterNormal());
}

// The shared way out, awaited by both EnterNormal and EnterTutorial. The table and its plate go at
// once; the belt, the unlock event and most of the unsubscribing wait for kLeaveDelay.
eng::Routine FrenzyGameMode::Leave() {
    // Set before the wait, so a plate landing during the delay or after it is reset on arrival.
    exited = true;
    ChefServeAnimationScript* chef = _gm->chef.Get();
    if (eng::Animator* a = chef ? chef->animator() : nullptr) a->speed = 1.0f;
    if (Sushi* s = _tableSushi.Get(); s && !s->destroyed) s->ResetSushi();
    _tableSushi.Reset();
    if (chef) chef->PutAwayWoodenTable();
    co_await eng::WaitForSeconds(kLeaveDelay);
    // "SushiSpawned" stays: a table plate still on its way in is reset when it lands.
    EventManager::StopListening(events::SushiTapped, sushiTappedAction);
    EventManager::StopListening(events::BarExpired, barExpiredAction);
    EventManager::StopListening(events::WoodenTableSpawned, woodenTableSpawnedAction);
    EventManager::StopListening(events::LivesExhausted, livesExhaustedAction);
    _gm->EnableConveyorBeltItems();
    EventManager::TriggerEvent(events::UnlockPaffe);
    // Set before either caller raises its trigger, so the flag is already up when the next state
    // is entered.
    _gm->SetReturnFromFrenzy(true);
}

eng::Routine FrenzyGameMode::EnterNormal() {
    co_await Leave();
    if (eng::Animator* m = machine()) {
        // An animator trigger stays set until a transition uses it. Leftovers are cleared first so
        // that an old request cannot pull the machine elsewhere, and only then is the wanted one
        // set.
        for (const char* t : {"enterFrenzy", "SushiFalling", "enterTutorialMode", "returnFromFrenzy"})
            m->ResetTrigger(t);
        m->SetTrigger(params::returnFromFrenzy);
    }
}

eng::Routine FrenzyGameMode::EnterTutorial() {
    co_await Leave();
    if (eng::Animator* m = machine()) m->SetTrigger(params::enterTutorialMode);
}

void FrenzyGameMode::OnLivesExhausted() {
    // Leave keeps this listener, so the death route drops it itself before the scene is replaced.
    EventManager::StopListening(events::SushiSpawned, sushiSpawnedAction);
    eng::Time::SetTimeScale(0.0f);
    TransitionScene();
}

void FrenzyGameMode::TransitionScene() {
    FadeToDeathScene();
}

}  // namespace game
