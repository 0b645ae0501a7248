#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace eng {
class ScriptedInputBackend;
}

namespace game {

class GameManager;
class Sushi;

// A player made of code. It looks at the scene like a player looks at the screen and puts a
// finger down where things are, through the same input path as a real finger; it never calls a
// handler. Policies: good (eats good plates, swipes wasabi and fugu away, drinks the tea, taps
// power-ups, catches flying plates, accepts the continue), greedy (eats everything), idle (does
// nothing), monkey (random taps, drags, swipes and back presses).
class AutoPlayer : public eng::Behaviour {
  public:
    enum class Policy { Good, Greedy, Idle, Monkey };
    static constexpr int kFinger = 7;  // clear of the mouse (0) and of real fingers
    static constexpr int kTapFrames = 2;
    static constexpr int kSwipeFrames = 4;
    static constexpr size_t kChainRoom = 16;
    static constexpr float kReactionSeconds = 0.3f;  // between two actions, like a quick player
    static constexpr float kSwipeLength = 1.6f;
    static constexpr float kReadingSeconds = 0.8f;  // a glance at each of the chef's boxes
    static constexpr int kBillsBeforeHome = 3;      // every third bill goes home, the others eat again
    static constexpr float kDoorGrip = 0.6f;        // right of the door's centre, where a thumb takes it
    static constexpr float kDoorGripY = -1.5f;
    static constexpr float kDoorSlide = 2.2f;
    static constexpr float kBillReadingSeconds = 1.5f;
    // What the bot presses on the bill.
    enum class BillChoice { Restart, Home };

    static bool ParsePolicy(const std::string& name, Policy& out);
    // Creates the bot on an object that lives through every scene.
    static AutoPlayer* Create(Policy policy, eng::ScriptedInputBackend* input, uint64_t seed);

    Policy policy = Policy::Idle;
    eng::ScriptedInputBackend* input = nullptr;

    void Update() override;
    int actions() const { return _actions; }

  private:
    // One gesture at a time: the frames it still needs, then a pause.
    bool Busy() const;
    void Tap(eng::Vec2 world);
    void TapPixels(eng::Vec2 pixels);
    void Press(eng::Vec2 world);
    void Swipe(eng::Vec2 from, eng::Vec2 to);
    void Back();
    bool PlayGood(bool greedy);
    bool PlayTutorial(GameManager& gm, bool greedy);
    bool LeaveBill(eng::GameObject& bill);
    eng::GameObject* BillButton(BillChoice choice) const;
    bool OpenDoor();
    bool LeaveDeathScreen();
    void PlayMonkey();
    bool TapButton(eng::GameObject* buttonObject);
    bool Visible(eng::Vec2 world) const;
    bool WantsToEat(const Sushi& s, bool greedy) const;
    bool HandlePlate(Sushi* s, bool greedy);
    uint32_t NextRandom();
    float Random01() { return static_cast<float>(NextRandom() % 100000) / 100000.0f; }

    double _billSeenAt = -1.0;
    int64_t _busyUntilFrame = 0;
    double _restUntil = 0.0;
    int _actions = 0;
    int _bills = 0;
    // Kept: a button's parents, asked for at every tap.
    std::vector<eng::GameObject*> _chain = std::vector<eng::GameObject*>(kChainRoom);
    eng::Ref<eng::GameObject> _lastBill;
    eng::Ref<eng::Behaviour> _leftDeath;
    uint64_t _rng = 0x9E3779B97F4A7C15ull;
};

}  // namespace game
