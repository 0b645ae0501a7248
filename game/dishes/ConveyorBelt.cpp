#include "game/dishes/ConveyorBelt.h"

#include "engine/anim/Animator.h"
#include "engine/assets/Prefabs.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/routine/Routine.h"
#include "game/core/EventManager.h"
#include "game/dishes/PowerUp.h"
#include "game/dishes/SushiRequestInfo.h"

namespace game {

void ConveyorBelt::Start() {
    EventManager::StartListening("FrenzyMode", Listener::Of<&ConveyorBelt::OnFrenzyMode>(this));
    EventManager::StartListening("NormalMode", Listener::Of<&ConveyorBelt::OnNormalMode>(this));
    EventManager::StartListening("FlyingSushiMode", Listener::Of<&ConveyorBelt::OnFlyingSushiMode>(this));
    EventManager::StartListening("LevelIncremented", Listener::Of<&ConveyorBelt::OnLevelIncremented>(this));
    EventManager::StartListening("LockPaffe", Listener::Of<&ConveyorBelt::OnLockPaffe>(this));
    EventManager::StartListening("UnlockPaffe", Listener::Of<&ConveyorBelt::OnUnlockPaffe>(this));
    EventManager::StartListening("ToggleBelt", Listener::Of<&ConveyorBelt::OnToggleBelt>(this));
    OnMessage("Move", [this](std::string_view) { Move(); });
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
    if (eng::Random::Range(0, spawnSushiProb) == 0) {
        const SushiRequestInfo request{"conveyor_belt_sushi", "ConveyorBelt", "ConveyorBelt", 1.0f};
        EventManager::TriggerEvent("SpawnSushiRequest", Payload::Record(&request));
        Rest();
        return;
    }
    if (eng::Random::Range(0, spawnPaffeProb) != 0) return;
    eng::GameObject* item = eng::Prefabs::Instantiate("Prefabs/Paffe");
    if (!item) return;
    item->transform().SetPosition(kEntryPoint);
    if (eng::GameObject* c0 = item->GetChild(0)) {
        if (auto* paffe = c0->GetComponent<Paffe>()) {
            paffe->SetLive(_interactionEnabled);
            if (!paffeActiveOnSpawn) paffe->SetLive(false);
        }
    }
    EventManager::TriggerEvent("PaffeSpawned", item);
    Rest();
}

void ConveyorBelt::Move() {
    if (isMovable) EventManager::TriggerEvent("ConveyorBeltMoved", kStep);
}

void ConveyorBelt::OnToggleBelt(const Payload&) {
    isMovable = !isMovable;
    if (auto* a = gameObject()->GetComponent<eng::Animator>()) a->SetEnabled(!a->enabled());
}

}  // namespace game
