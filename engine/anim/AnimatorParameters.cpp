// The animator's parameters and what it tells of its state.
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace eng {

namespace {

// currentStateName returns a reference, so its fallback needs an object that outlives the call.
const std::string kNoState;

const char* TypeName(AnimatorParameterType t) {
    switch (t) {
        case AnimatorParameterType::Float:
            return "float";
        case AnimatorParameterType::Bool:
            return "bool";
        case AnimatorParameterType::Trigger:
            return "trigger";
    }
    // Reached only by a value outside the enum.
    return "?";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Parameters

void Animator::ResetParameters() {
    // Keeps _params parallel to the controller's parameter list: an index found in one is used
    // unchecked in the other. A parameter added to the controller after this would have no slot
    // here.
    _params.clear();
    if (!_controller) return;
    // A trigger starts unset even if its defaultBool is true.
    for (const AnimatorParameter& p : _controller->parameters())
        _params.push_back(ParamValue{p.defaultFloat, p.type == AnimatorParameterType::Bool && p.defaultBool});
}

// Looks a name up and accepts either of two kinds; callers that allow one kind pass it twice. The
// result is an index valid in _params, or -1 after logging, which callers turn into no change or a
// default value.
int Animator::ParamIndex(std::string_view name, AnimatorParameterType a, AnimatorParameterType b,
                         const char* op) const {
    const int i = _controller ? _controller->FindParameter(name) : -1;
    if (i < 0) {
        // A string_view need not end in a null character, so its length is passed along, as the
        // int that "%.*s" expects.
        Log::Error("Animator on '%s': %s of unknown parameter '%.*s'", gameObject()->name.c_str(), op,
                   static_cast<int>(name.size()), name.data());
        return -1;
    }
    const AnimatorParameterType t = _controller->parameters()[static_cast<size_t>(i)].type;
    if (t != a && t != b) {
        Log::Error("Animator on '%s': %s of %s parameter '%.*s'", gameObject()->name.c_str(), op, TypeName(t),
                   static_cast<int>(name.size()), name.data());
        return -1;
    }
    return i;
}

void Animator::SetBool(std::string_view name, bool value) {
    const int i = ParamIndex(name, AnimatorParameterType::Bool, AnimatorParameterType::Bool, "SetBool");
    if (i >= 0) _params[static_cast<size_t>(i)].b = value;
}

bool Animator::GetBool(std::string_view name) const {
    // Triggers are accepted here too, whereas IsTriggerSet refuses a bool.
    const int i = ParamIndex(name, AnimatorParameterType::Bool, AnimatorParameterType::Trigger, "GetBool");
    return i >= 0 && _params[static_cast<size_t>(i)].b;
}

void Animator::SetTrigger(std::string_view name) {
    const int i =
        ParamIndex(name, AnimatorParameterType::Trigger, AnimatorParameterType::Trigger, "SetTrigger");
    // A trigger is a flag and not a count: setting it twice before it is consumed is the same as
    // setting it once.
    if (i >= 0) _params[static_cast<size_t>(i)].b = true;
}

void Animator::ResetTrigger(std::string_view name) {
    const int i =
        ParamIndex(name, AnimatorParameterType::Trigger, AnimatorParameterType::Trigger, "ResetTrigger");
    if (i >= 0) _params[static_cast<size_t>(i)].b = false;
}

bool Animator::IsTriggerSet(std::string_view name) const {
    const int i =
        ParamIndex(name, AnimatorParameterType::Trigger, AnimatorParameterType::Trigger, "IsTriggerSet");
    return i >= 0 && _params[static_cast<size_t>(i)].b;
}

void Animator::SetFloat(std::string_view name, float value) {
    const int i = ParamIndex(name, AnimatorParameterType::Float, AnimatorParameterType::Float, "SetFloat");
    if (i >= 0) _params[static_cast<size_t>(i)].f = value;
}

float Animator::GetFloat(std::string_view name) const {
    const int i = ParamIndex(name, AnimatorParameterType::Float, AnimatorParameterType::Float, "GetFloat");
    // An unknown name also gives 0, so the result alone does not tell it from a stored 0.
    return i >= 0 ? _params[static_cast<size_t>(i)].f : 0.0f;
}

// ---------------------------------------------------------------------------------------------
// State queries

const std::string& Animator::currentStateName() const {
    return _controller && _current >= 0 ? _controller->state(_current).name : kNoState;
}

float Animator::currentStateSpeed() const {
    return _controller && _current >= 0 ? _controller->state(_current).speed : 0.0f;
}

float Animator::normalizedTime() const {
    if (!_controller || _current < 0) return 0.0f;
    const float len = _controller->state(_current).length();
    // Not wrapped for loops: 3 seconds into a 2 second clip gives 1.5. A length of zero counts as
    // fully played, which also avoids dividing by zero.
    return len > 0.0f ? static_cast<float>(_time / len) : 1.0f;
}

StateInfo Animator::MakeInfo(int state) const {
    StateInfo info;
    // With no controller or no state, the caller gets a default StateInfo.
    if (!_controller || state < 0) return info;
    const AnimatorState& s = _controller->state(state);
    info.name = s.name;
    info.index = state;
    info.length = s.length();
    info.speed = s.speed;
    info.speedMultiplier = speed;
    // _time belongs to the current state alone, so any other state is reported at 0.
    info.normalizedTime = state == _current ? normalizedTime() : 0.0f;
    info.loop = s.loop();
    return info;
}

// The layer index is ignored, as a controller has a single layer.
StateInfo Animator::GetCurrentStateInfo(int /*layerIndex*/) const {
    return MakeInfo(_current);
}

float Animator::ClockDelta() const {
    // The animator's own speed is not included in this value.
    return updateMode == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime : Time::deltaTime;
}

}  // namespace eng
