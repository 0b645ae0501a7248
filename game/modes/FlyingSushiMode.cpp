/*
 * Runs the airborne bonus: entry orders a burst of plates, OnSushiSpawn launches them with flight
 * physics, and OnStateUpdate starts the way back once fallingSushiCounter is used up. ClearState
 * then stops the orders, waits for the chef to be idle and only after that sets the trigger for
 * the next state. Five listeners live from entry to exit, while flightEndedAction stays so that
 * late plates still get their own mass and inertia back.
 */
#include "game/modes/FlyingSushiMode.h"

#include "engine/anim/Animator.h"
#include "engine/assets/Prefabs.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/SpriteRenderer.h"
#include "game/core/AnimatorNames.h"
#include "game/core/EventManager.h"
#include "game/core/Layout.h"
#include "game/dishes/ChefServeAnimationScript.h"
#include "game/dishes/Sushi.h"
#include "game/frontend/SceneFadeTransition.h"
#include "game/gamestate/DishStack.h"
#include "game/gamestate/GameManager.h"

namespace game {

void FlyingSushiMode::OnStateEnter(eng::Animator& animator, const eng::StateInfo&, int) {
    if (TakeGameManager(animator)) {
        // OnStateExit does not remove this subscription, so it depends on TakeGameManager's result
        // instead of being repeated on every entry.
        flightEndedAction = L<&FlyingSushiMode::OnFlightEnded>(this);
        EventManager::StartListening(events::FlyingSushiDestroy, flightEndedAction);
    }
    _clearing = false;
    if (!_gm) return;
    ChefServeAnimationScript* chef = _gm->chef.Get();
    if (chef) {
        chef->ClearOrders();
        // Must come before the MakeOrder loop below, since the chef drops orders while he is not
        // accepting.
        chef->_isAcceptingOrders = true;
    }
    _gm->SetDishesInteraction(false);
    EventManager::TriggerEvent(events::FlyingSushiMode);
    sushiTappedAction = L<&FlyingSushiMode::OnSushiTapped>(this);
    sushiSpawnAction = L<&FlyingSushiMode::OnSushiSpawn>(this);
    stackFullAction = L<&FlyingSushiMode::OnStackFull>(this);
    livesExhaustedAction = L<&FlyingSushiMode::OnLivesExhausted>(this);
    barExpiredAction = L<&FlyingSushiMode::OnBarExpired>(this);
    EventManager::StartListening(events::SushiTapped, sushiTappedAction);
    EventManager::StartListening(events::SushiSpawned, sushiSpawnAction);
    EventManager::StartListening(events::StackFull, stackFullAction);
    EventManager::StartListening(events::LivesExhausted, livesExhaustedAction);
    EventManager::StartListening(events::BarExpired, barExpiredAction);
    if (chef) chef->ServeAirStart();
    // The upper bound is excluded, so 10 to 14 plates are ordered.
    const int plates = eng::Random::Range(kMinPlates, kMaxPlatesExcluded);
    // A finished visit leaves the counter at 0 or below; without a fresh value OnStateUpdate would
    // start the way back at once.
    fallingSushiCounter = plates;
    _gm->ExpectFallingPlates(plates);
    if (chef)
        for (int i = 0; i < plates; ++i) chef->MakeOrder({"flying", ServingSpot::Air, params::AirSushi});
    _gm->SwitchDishInteraction(true);
}

void FlyingSushiMode::OnStateUpdate(eng::Animator&, const eng::StateInfo&, int) {
    if (_clearing || fallingSushiCounter > 0 || !_gm) return;
    // Updates keep coming while ClearState waits, and without this flag each would start another
    // routine.
    _clearing = true;
    // Both choices are string literals, so the pointer captured below stays valid through the
    // wait.
    const char* trigger = _gm->isTutorial() ? "enterTutorialMode" : "SushiFalling";
    gameObject()->StartRoutine(ClearState([this, trigger] { ReturnWith(trigger); }));
}

void FlyingSushiMode::OnStateExit(eng::Animator&, const eng::StateInfo&, int) {
    // Plates still in the air keep flying and can still be caught.
    EventManager::StopListening(events::BarExpired, barExpiredAction);
    EventManager::StopListening(events::SushiSpawned, sushiSpawnAction);
    EventManager::StopListening(events::SushiTapped, sushiTappedAction);
    EventManager::StopListening(events::StackFull, stackFullAction);
    EventManager::StopListening(events::LivesExhausted, livesExhaustedAction);
}

// Launches an air plate and counts it. With 10 ordered, the ninth launch takes the counter from 2
// to 1 and so to 0; a tenth would give -1, which OnStateUpdate also treats as finished.
void FlyingSushiMode::OnSushiSpawn(Sushi* s) {
    if (!s || s->destroyed || s->servingSpot != ServingSpot::Air) return;
    eng::GameObject* piece = s->piece();
    if (auto* r = piece->GetComponent<eng::SpriteRenderer>()) r->sortingOrder = layout::kFlyingPiece;
    if (auto* body = piece->GetComponent<eng::Rigidbody2D>()) {
        // Read once, before the first override, and given back to every plate that lands, so the
        // plates are assumed to share one mass and inertia.
        if (!_restKnown) {
            _restKnown = true;
            _restMass = body->mass();
            _restInertia = body->inertia();
        }
        // The mass goes in before the push because a Force push is divided by it: 120 upward on
        // mass 1 accelerates the plate by 120.
        body->SetMass(kFlightMass);
        body->SetInertia(kFlightInertia);
        body->AddForce(kLaunchForce, eng::ForceMode2D::Force);
        body->SetGravityScale(kFlightGravityScale);
    }
    s->SetTouchAreaEnabled(true);
    if (_gm) _gm->AddFallingPlate(s->root());
    // The last plate ordered is never thrown: the phase ends once all the others are out.
    if (--fallingSushiCounter == 1) fallingSushiCounter = 0;
}

void FlyingSushiMode::OnFlightEnded(Sushi* s) {
    // Until a launch has read the resting values they are still 0 and must not be written to a
    // body.
    if (!s || !_restKnown) return;
    if (auto* body = s->piece()->GetComponent<eng::Rigidbody2D>()) {
        body->SetMass(_restMass);
        body->SetInertia(_restInertia);
    }
}

void FlyingSushiMode::OnSushiTapped(Sushi* s) {
    if (!s || !_gm || s->servingSpot == ServingSpot::Air || !s->hasWasabi) return;
    // The same plate may just have emptied the bar and stopped the clock for the end of the meal.
    if (eng::Time::timeScale() == 0.0f) return;
    eng::Time::SetTimeScale(kWasabiTimeScale);
    gameObject()->StartRoutine(ResetTimeScale(kWasabiSeconds));
    _gm->ShowWasabiStun(true);
}

eng::Routine FlyingSushiMode::ResetTimeScale(float delay) {
    co_await eng::WaitForSeconds(delay);
    eng::Time::SetTimeScale(1.0f);
    if (_gm) _gm->ShowWasabiStun(false);
}

void FlyingSushiMode::OnStackFull() {
    // No frenzy and no level from stacks filled during the bonus.
    if (DishStack* stack = _gm ? _gm->dishStack.Get() : nullptr) stack->PushDishesOnTheSide();
}

// Orders are closed and emptied first, so the chef can run out of work; the plate he is busy with
// is allowed to finish before f runs.
eng::Routine FlyingSushiMode::ClearState(std::function<void()> f) {
    GameManager* gm = _gm;
    gm->SwitchDishInteraction(false);
    if (ChefServeAnimationScript* chef = gm->chef.Get()) {
        chef->_isAcceptingOrders = false;
        chef->ClearOrders();
    }
    gm->SetReturnFromAir(true);
    // A named predicate: the compiler destroys captures of a temporary one in a co_await twice.
    const eng::Ref<ChefServeAnimationScript> chef = gm->chef;
    // The reference is tested again on each check, so a chef destroyed during the wait ends it
    // instead of being called.
    auto chefIdle = [&chef] { return !chef || !chef->IsAnimating(); };
    co_await eng::WaitUntil(chefIdle);
    f();
}

void FlyingSushiMode::ReturnWith(const char* trigger) {
    if (ChefServeAnimationScript* chef = _gm ? _gm->chef.Get() : nullptr)
        if (eng::Animator* a = chef->animator()) a->speed = 1.0f;
    if (eng::Animator* m = machine()) m->SetTrigger(trigger);
}

void FlyingSushiMode::OnLivesExhausted() {
    // OnSushiTapped looks for this zero, so a wasabi tap after it does not set the clock running
    // again at 0.3.
    eng::Time::SetTimeScale(0.0f);
    TransitionScene();
}

void FlyingSushiMode::TransitionScene() {
    FadeToDeathScene();
}

}  // namespace game
