/*
 * Builds the state graph that animators play: parameters, states and transitions, each referred to
 * by its index. Names are turned into indices as soon as a transition or condition is added, so
 * the states and parameters it uses must be added first. A name that is not found is logged and
 * stored as -1, which the animator treats as a transition that never holds.
 */
#include "engine/anim/AnimatorController.h"

#include "engine/core/Log.h"

namespace eng {

// Returns the transition itself so that conditions can be chained; all of them must hold together.
// The parameter's kind is not checked here: a bool condition on a float parameter is accepted but
// never holds.
AnimatorTransition& AnimatorTransition::Add(ConditionMode mode, std::string_view parameter, float threshold) {
    AnimatorCondition c;
    c.mode = mode;
    c.threshold = threshold;
    c.parameter = _owner ? _owner->FindParameter(parameter) : -1;
    if (c.parameter < 0)
        Log::Error("AnimatorController '%s': transition condition on unknown parameter '%.*s'",
                   _owner ? _owner->name().c_str() : "?", static_cast<int>(parameter.size()),
                   parameter.data());
    // Added even when the parameter is unknown. Left out, the transition would have one condition
    // fewer and could be taken too early.
    conditions.push_back(c);
    return *this;
}

AnimatorTransition& AnimatorTransition::WhenTrigger(std::string_view parameter) {
    // A trigger is tested like a bool; what sets it apart is that the animator clears it when the
    // transition is taken.
    return Add(ConditionMode::If, parameter, 0.0f);
}

AnimatorTransition& AnimatorTransition::WhenBool(std::string_view parameter, bool value) {
    return Add(value ? ConditionMode::If : ConditionMode::IfNot, parameter, 0.0f);
}

AnimatorTransition& AnimatorTransition::WhenGreater(std::string_view parameter, float threshold) {
    return Add(ConditionMode::Greater, parameter, threshold);
}

AnimatorTransition& AnimatorTransition::WhenLess(std::string_view parameter, float threshold) {
    return Add(ConditionMode::Less, parameter, threshold);
}

// Measured in state lengths and not clamped: 0.5 is halfway, 2 is after two passes of a loop. It
// is required in addition to the conditions.
AnimatorTransition& AnimatorTransition::WithExitTime(float normalizedTime) {
    hasExitTime = true;
    exitTime = normalizedTime;
    return *this;
}

AnimatorTransition& AnimatorTransition::AllowTransitionToSelf(bool allow) {
    canTransitionToSelf = allow;
    return *this;
}

AnimatorController::AnimatorController(std::string name) : _name(std::move(name)) {}

// Adding a name again returns the first parameter's index and keeps its kind and default, so names
// stay unique.
int AnimatorController::AddParameter(std::string name, AnimatorParameterType type, float f, bool b) {
    const int existing = FindParameter(name);
    if (existing >= 0) {
        if (_parameters[static_cast<size_t>(existing)].type != type)
            Log::Error("AnimatorController '%s': parameter '%s' added twice with different kinds",
                       _name.c_str(), name.c_str());
        return existing;
    }
    _parameters.push_back(AnimatorParameter{std::move(name), type, f, b});
    return static_cast<int>(_parameters.size()) - 1;
}

int AnimatorController::AddBool(std::string name, bool defaultValue) {
    return AddParameter(std::move(name), AnimatorParameterType::Bool, 0.0f, defaultValue);
}

int AnimatorController::AddTrigger(std::string name) {
    return AddParameter(std::move(name), AnimatorParameterType::Trigger, 0.0f, false);
}

int AnimatorController::AddFloat(std::string name, float defaultValue) {
    return AddParameter(std::move(name), AnimatorParameterType::Float, defaultValue, false);
}

AnimatorState& AnimatorController::AddState(std::string name, std::shared_ptr<const AnimationClip> clip,
                                            float speed) {
    const int existing = FindState(name);
    if (existing >= 0) {
        Log::Error("AnimatorController '%s': state '%s' added twice", _name.c_str(), name.c_str());
        // The state added first is returned unchanged; the new clip and speed are dropped.
        return _states[static_cast<size_t>(existing)];
    }
    AnimatorState& s = _states.emplace_back();
    s.name = std::move(name);
    s.clip = std::move(clip);
    s.speed = speed;
    // Keeps _outgoing the same length as _states, so a state index is valid in both.
    _outgoing.emplace_back();
    // The first state added is the default until SetDefaultState picks another.
    if (_defaultState < 0) _defaultState = 0;
    return s;
}

void AnimatorController::SetDefaultState(std::string_view name) {
    const int i = FindState(name);
    if (i < 0) {
        Log::Error("AnimatorController '%s': no state '%.*s' to make the default", _name.c_str(),
                   static_cast<int>(name.size()), name.data());
        return;
    }
    _defaultState = i;
}

// from must be kAnyState or a valid state index, as it is used to index _outgoing unchecked. The
// order of the calls sets the priority, because the animator takes the first transition that
// holds.
AnimatorTransition& AnimatorController::NewTransition(int from, std::string_view to) {
    AnimatorTransition& t = _transitions.emplace_back();
    // Lets Add look up parameter names. It is a plain pointer, so the controller must stay where
    // it is while conditions are being added.
    t._owner = this;
    t.from = from;
    t.to = FindState(to);
    if (t.to < 0)
        Log::Error("AnimatorController '%s': transition to unknown state '%.*s'", _name.c_str(),
                   static_cast<int>(to.size()), to.data());
    const int index = static_cast<int>(_transitions.size()) - 1;
    if (from == AnimatorTransition::kAnyState)
        _anyState.push_back(index);
    else
        _outgoing[static_cast<size_t>(from)].push_back(index);
    return t;
}

AnimatorTransition& AnimatorController::AddTransition(std::string_view from, std::string_view to) {
    const int f = FindState(from);
    if (f < 0) {
        Log::Error("AnimatorController '%s': transition from unknown state '%.*s'", _name.c_str(),
                   static_cast<int>(from.size()), from.data());
        // Kept out of every list, so it is never tried.
        AnimatorTransition& t = _transitions.emplace_back();
        // The caller still gets a transition to chain conditions on, and they are checked against
        // this controller's parameters.
        t._owner = this;
        return t;
    }
    return NewTransition(f, to);
}

AnimatorTransition& AnimatorController::AddAnyStateTransition(std::string_view to) {
    return NewTransition(AnimatorTransition::kAnyState, to);
}

int AnimatorController::FindParameter(std::string_view name) const {
    for (size_t i = 0; i < _parameters.size(); ++i)
        if (_parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindState(std::string_view name) const {
    for (size_t i = 0; i < _states.size(); ++i)
        if (_states[i].name == name) return static_cast<int>(i);
    return -1;
}

}  // namespace eng
