#pragma once
#include <string_view>

namespace eng {

class Animator;
class GameObject;

// What a state behaviour is told about the state it runs in.
struct StateInfo {
    std::string_view name;
    int index = -1;                // state index in the controller
    float length = 0.0f;           // seconds of one pass at speed 1 (1 for a state without a clip)
    float speed = 1.0f;            // the state's own speed
    float speedMultiplier = 1.0f;  // the animator's speed
    float normalizedTime = 0.0f;   // passes played: 0.5 halfway through the first, 2.25 into the third
    bool loop = false;

    bool IsName(std::string_view n) const { return name == n; }
};

// Code bound to one state of a controller. Each animator makes its own instance of every state
// behaviour when it takes the controller and keeps it as long as it keeps the controller, so
// fields survive from one visit of the state to the next. Callbacks run inside the animator's
// update (see Animator); they may change parameters, play states, destroy objects or load scenes.
class StateMachineBehaviour {
  public:
    virtual ~StateMachineBehaviour() = default;

    virtual void OnStateEnter(Animator& /*animator*/, const StateInfo& /*state*/, int /*layerIndex*/) {}
    virtual void OnStateUpdate(Animator& /*animator*/, const StateInfo& /*state*/, int /*layerIndex*/) {}
    virtual void OnStateExit(Animator& /*animator*/, const StateInfo& /*state*/, int /*layerIndex*/) {}

    Animator* animator() const { return _animator; }
    GameObject* gameObject() const;

  private:
    friend class Animator;
    Animator* _animator = nullptr;
};

}  // namespace eng
