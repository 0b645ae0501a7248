/*
 * Draws random numbers each frame to decide whether to ask for a plate or to take a power-up from
 * the EffectPool and set it at the entry end of the belt. Either one is followed by Rest, which
 * clears ready until a routine sets it again, so two spawns are at least kRestSeconds apart.
 * Nothing comes before the first NormalMode event sets initialized. A Move message becomes the
 * ConveyorBeltMoved event, which is what shifts the items.
 */
#include "game/dishes/ConveyorBelt.h"

#include "engine/anim/Animator.h"
#include "engine/assets/Prefabs.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "game/core/AnimatorNames.h"
#include "game/core/EventManager.h"
#include "game/core/Templates.h"
#include "game/dishes/EffectPool.h"
#include "game/dishes/Paffe.h"
#include "game/dishes/PaffeView.h"
#include "game/dishes/PowerUp.h"
#include "game/dishes/SushiRequestInfo.h"

namespace game {

namespace {
// Made with the program: a first made in a late frame would allocate.
const SushiRequestInfo kBeltRequest{"conveyor_belt_sushi", ServingSpot::ConveyorBelt, "ConveyorBelt", 1.0f};
}  // namespace

eng::Vec2 ConveyorBelt::EntryPoint() {
    // A half width of 3.5 gives 0.6875 extra, so the entry moves from 5 to 5.6875; a narrower view
    // gives a negative extra and stays at 5.
    const float extra = eng::Camera::main().halfWidth() - kReferenceHalfWidth;
    // Rounding of a narrow screen's fit must not move it.
    return {kEntryPoint.x + (extra > 1e-3f ? extra : 0.0f), kEntryPoint.y};
}

void ConveyorBelt::Start() {
    EventManager::StartListening(events::FrenzyMode, Listener::Of<&ConveyorBelt::OnFrenzyMode>(this));
    EventManager::StartListening(events::NormalMode, Listener::Of<&ConveyorBelt::OnNormalMode>(this));
    EventManager::StartListening(events::FlyingSushiMode,
                                 Listener::Of<&ConveyorBelt::OnFlyingSushiMode>(this));
    EventManager::StartListening(events::LevelIncremented,
                                 Listener::Of<&ConveyorBelt::OnLevelIncremented>(this));
    EventManager::StartListening(events::LockPaffe, Listener::Of<&ConveyorBelt::OnLockPaffe>(this));
    EventManager::StartListening(events::UnlockPaffe, Listener::Of<&ConveyorBelt::OnUnlockPaffe>(this));
    EventManager::StartListening(events::ToggleBelt, Listener::Of<&ConveyorBelt::OnToggleBelt>(this));
    OnMessage(messages::Move, [this](std::string_view) { Move(); });
}

static eng::Routine ResetReadyAfter(ConveyorBelt* belt, float seconds) {
    co_await eng::WaitForSeconds(seconds);
    belt->ResetReady();
}

void ConveyorBelt::Rest() {
    ready = false;
    gameObject()->StartRoutine(ResetReadyAfter(this, kRestSeconds));
}

void ConveyorBelt::Update() {
    if (!initialized || !ready) return;
    // A frame that fed no time (an advert up, the app away, a stall) is one the player never had.
    if (eng::Time::unscaledDeltaTime <= 0.0f) return;
    // The power-up is drawn for only when the plate draw misses, so swapping the two changes the
    // random sequence and both rates.
    if (eng::Random::Range(0, spawnSushiProb) == 0) {
        EventManager::TriggerEvent(events::SpawnSushiRequest, &kBeltRequest);
        Rest();
        return;
    }
    if (eng::Random::Range(0, spawnPaffeProb) != 0) return;
    // With no instance there is no rest either: the next frame draws again.
    eng::GameObject* item = EffectPool::Take(templates::kPaffe);
    if (!item) return;
    item->transform().SetPosition(EntryPoint());
    // Renew switches the touch area on, so SetLive must follow it. The item ends up live only when
    // both _interactionEnabled and paffeActiveOnSpawn hold.
    if (Paffe* paffe = PaffeView::PaffeOf(item)) {
        paffe->Renew();
        paffe->SetLive(_interactionEnabled);
        if (!paffeActiveOnSpawn) paffe->SetLive(false);
    }
    EventManager::TriggerEvent(events::PaffeSpawned, item);
    Rest();
}

void ConveyorBelt::Move() {
    if (isMovable) EventManager::TriggerEvent(events::ConveyorBeltMoved, kStep);
}

void ConveyorBelt::OnToggleBelt() {
    isMovable = !isMovable;
    // Flipped, not set: the animation and isMovable agree only as long as they started out alike.
    if (auto* a = gameObject()->GetComponent<eng::Animator>()) a->SetEnabled(!a->enabled());
}

}  // namespace game
