#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/core/Listener.h"

namespace game {

// Puts plates and now and then a power-up on the belt, and announces each step of the belt.
class ConveyorBelt : public eng::Behaviour {
  public:
    static constexpr int spawnPaffeProb = 2500;
    static constexpr int spawnSushiProb = 100;
    static constexpr float kStep = -0.0207f;
    static constexpr float kRestSeconds = 1.0f;
    static constexpr eng::Vec2 kEntryPoint{5.0f, -0.9f};   // for a 9:16 screen and narrower
    static constexpr float kReferenceHalfWidth = 2.8125f;  // half the width a 9:16 screen sees
    // Where belt items are put: the entry end of the belt, out of sight. A window wider than 9:16
    // sees further to the right, so the entry end moves out as far as the view does.
    static eng::Vec2 EntryPoint();
    // Kept for a level-based speed-up that the game does not apply.
    static constexpr int kSushiProbDecrement = 5;
    static constexpr int kPaffeProbDecrement = 15;

    bool _interactionEnabled = true;
    bool ready = true;
    bool paffeActiveOnSpawn = true;
    bool initialized = false;
    bool isMovable = true;

    void Start() override;
    void Update() override;
    void ResetReady() { ready = true; }
    void Move();

    void OnToggleBelt();
    void OnLockPaffe() { paffeActiveOnSpawn = false; }
    void OnUnlockPaffe() { paffeActiveOnSpawn = true; }
    void OnFrenzyMode() {
        _interactionEnabled = false;
        paffeActiveOnSpawn = false;
    }
    void OnFlyingSushiMode() {
        _interactionEnabled = false;
        paffeActiveOnSpawn = false;
    }
    void OnNormalMode() {
        _interactionEnabled = true;
        paffeActiveOnSpawn = true;
        initialized = true;
    }
    void OnLevelIncremented() {}

  private:
    void Rest();
};

}  // namespace game
