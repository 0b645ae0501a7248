#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/StateMachineBehaviour.h"

namespace eng {

class AnimatorController;

enum class AnimatorParameterType : uint8_t { Float, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Bool;
    float defaultFloat = 0.0f;
    bool defaultBool = false;  // triggers always start unset
};

enum class ConditionMode : uint8_t {
    If,       // bool is true, or trigger is set
    IfNot,    // bool is false
    Greater,  // float > threshold
    Less,     // float < threshold
};

struct AnimatorCondition {
    ConditionMode mode = ConditionMode::If;
    int parameter = -1;  // -1: an unknown name; the condition never holds
    float threshold = 0.0f;
};

// A jump between two states, taken at once (no blending) when every condition holds and, with
// an exit time, once the source state has played that far (normalised time, 1 = one full clip).
// Triggers among the conditions are consumed when the transition is taken.
class AnimatorTransition {
  public:
    static constexpr int kAnyState = -1;

    int from = kAnyState;
    int to = -1;  // -1: an unknown target; never taken
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.0f;
    // Any-state transitions only: may fire while the target is already the current state.
    bool canTransitionToSelf = false;

    AnimatorTransition& WhenTrigger(std::string_view parameter);
    AnimatorTransition& WhenBool(std::string_view parameter, bool value);
    AnimatorTransition& WhenGreater(std::string_view parameter, float threshold);
    AnimatorTransition& WhenLess(std::string_view parameter, float threshold);
    AnimatorTransition& WithExitTime(float normalizedTime = 1.0f);
    AnimatorTransition& AllowTransitionToSelf(bool allow = true);

  private:
    friend class AnimatorController;
    AnimatorTransition& Add(ConditionMode mode, std::string_view parameter, float threshold);
    AnimatorController* _owner = nullptr;
};

// Makes one fresh behaviour for one animator.
using StateBehaviourFactory = std::function<std::unique_ptr<StateMachineBehaviour>()>;

struct AnimatorState {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;  // may be empty: a state that only hosts behaviours
    float speed = 1.0f;
    std::vector<StateBehaviourFactory> behaviours;

    // Every animator using the controller gets its own T, made from a copy of args.
    template <typename T, typename... Args>
    AnimatorState& AddBehaviour(Args... args) {
        behaviours.push_back(
            [=]() -> std::unique_ptr<StateMachineBehaviour> { return std::make_unique<T>(args...); });
        return *this;
    }
    // Seconds one pass of the state takes at speed 1; a state without a clip counts as 1 s.
    float length() const { return clip ? clip->length() : 1.0f; }
    bool loop() const { return clip && clip->loop(); }
};

// Parameters, states and transitions of one state machine (a single layer). Built in code, once;
// any number of animators may share it, each keeping its own parameter values and current state.
// Finish building it before the first animator takes it.
class AnimatorController {
  public:
    explicit AnimatorController(std::string name = {});
    AnimatorController(const AnimatorController&) = delete;
    AnimatorController& operator=(const AnimatorController&) = delete;

    const std::string& name() const { return _name; }

    // Each returns the parameter's index; a name already present returns the existing index.
    int AddBool(std::string name, bool defaultValue = false);
    int AddTrigger(std::string name);
    int AddFloat(std::string name, float defaultValue = 0.0f);

    // The first state added is the default state until SetDefaultState says otherwise.
    AnimatorState& AddState(std::string name, std::shared_ptr<const AnimationClip> clip = nullptr,
                            float speed = 1.0f);
    void SetDefaultState(std::string_view name);

    // Both states must exist already. Transitions are tried in the order added, any-state ones
    // first.
    AnimatorTransition& AddTransition(std::string_view from, std::string_view to);
    AnimatorTransition& AddAnyStateTransition(std::string_view to);

    int FindParameter(std::string_view name) const;
    int FindState(std::string_view name) const;
    const std::vector<AnimatorParameter>& parameters() const { return _parameters; }
    const std::deque<AnimatorState>& states() const { return _states; }
    const AnimatorState& state(int index) const { return _states[static_cast<size_t>(index)]; }
    int stateCount() const { return static_cast<int>(_states.size()); }
    int defaultState() const { return _defaultState; }

    const std::deque<AnimatorTransition>& transitions() const { return _transitions; }
    // Indices into transitions(): the any-state ones, and those leaving `state`.
    const std::vector<int>& anyStateTransitions() const { return _anyState; }
    const std::vector<int>& transitionsFrom(int state) const { return _outgoing[static_cast<size_t>(state)]; }

  private:
    int AddParameter(std::string name, AnimatorParameterType type, float f, bool b);
    AnimatorTransition& NewTransition(int from, std::string_view to);

    std::string _name;
    std::vector<AnimatorParameter> _parameters;
    std::deque<AnimatorState> _states;  // deques: references handed out stay valid
    std::deque<AnimatorTransition> _transitions;
    std::vector<int> _anyState;
    std::vector<std::vector<int>> _outgoing;
    int _defaultState = -1;
};

}  // namespace eng
