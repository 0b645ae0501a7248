// The animator's step: entering states, taking transitions, sampling clips and sending their calls.
#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace eng {

namespace {
// A tiny looping clip under a huge step would otherwise send its events thousands of times.
constexpr int64_t kMaxPassesPerUpdate = 64;
}  // namespace

// ---------------------------------------------------------------------------------------------
// Playing

bool Animator::Alive(const Ref<Animator>& self, uint32_t gen) const {
    // Tests the handle first: once a callback has destroyed the animator it is null and no member
    // may be read. A changed generation means a Play or Rebind took over during the callback.
    return self && _generation == gen;
}

// Also fails when a callback merely switched the animator off; Play and Rebind check only Alive,
// so they finish on a disabled animator too.
bool Animator::Running(const Ref<Animator>& self, uint32_t gen) const {
    return Alive(self, gen) && isActiveAndEnabled() && !IsDestroying();
}

bool Animator::EnterCurrent(const Ref<Animator>& self, uint32_t gen) {
    // Set before the callbacks, so a Play made from OnStateEnter finds this state entered and
    // sends it OnStateExit.
    _entered = true;
    _includeStart = true;
    ResolveState(_current);
    const StateInfo info = MakeInfo(_current);
    auto& list = _stateBehaviours[static_cast<size_t>(_current)];
    for (size_t i = 0; i < list.size(); ++i) {
        ++_callbackDepth;
        list[i]->OnStateEnter(*this, info, 0);
        if (!self) return false;
        --_callbackDepth;
        if (!Alive(self, gen)) return false;
    }
    return true;
}

bool Animator::ChangeState(int dest, double startTime, const Ref<Animator>& self, uint32_t gen) {
    const int old = _current;
    const bool wasEntered = _entered;
    const StateInfo oldInfo = MakeInfo(old);
    _current = dest;
    _time = startTime;
    // Cleared before the exit callbacks: a Play from one of them then sends no OnStateExit to
    // dest, which was never entered.
    _entered = false;
    if (wasEntered && old >= 0) {
        auto& list = _stateBehaviours[static_cast<size_t>(old)];
        for (size_t i = 0; i < list.size(); ++i) {
            ++_callbackDepth;
            list[i]->OnStateExit(*this, oldInfo, 0);
            if (!self) return false;
            --_callbackDepth;
            if (!Alive(self, gen)) return false;
        }
    }
    return EnterCurrent(self, gen);
}

// Any-state transitions come before the state's own, and the first that holds wins. The result is
// an index into transitions(), or -1.
int Animator::FindTransition() const {
    const auto& all = _controller->transitions();
    for (int i : _controller->anyStateTransitions()) {
        const AnimatorTransition& t = all[static_cast<size_t>(i)];
        // Without the self test, an any-state transition on a bool that stays true would restart
        // its state at each step.
        if (t.to < 0 || (t.to == _current && !t.canTransitionToSelf)) continue;
        if (Holds(t)) return i;
    }
    for (int i : _controller->transitionsFrom(_current)) {
        const AnimatorTransition& t = all[static_cast<size_t>(i)];
        if (t.to >= 0 && Holds(t)) return i;
    }
    return -1;
}

// All conditions must pass, so a transition without any holds as soon as its exit time, if it has
// one, is reached.
bool Animator::Holds(const AnimatorTransition& t) const {
    if (t.hasExitTime && normalizedTime() < t.exitTime) return false;
    const auto& defs = _controller->parameters();
    for (const AnimatorCondition& c : t.conditions) {
        if (c.parameter < 0) return false;
        const ParamValue& p = _params[static_cast<size_t>(c.parameter)];
        const bool isFloat = defs[static_cast<size_t>(c.parameter)].type == AnimatorParameterType::Float;
        bool ok = false;
        // Mode and parameter type must match, or the transition is blocked. Both comparisons are
        // strict: a value of 0.5 against a threshold of 0.5 passes neither Greater nor Less.
        switch (c.mode) {
            case ConditionMode::If:
                ok = !isFloat && p.b;
                break;
            case ConditionMode::IfNot:
                ok = !isFloat && !p.b;
                break;
            case ConditionMode::Greater:
                ok = isFloat && p.f > c.threshold;
                break;
            case ConditionMode::Less:
                ok = isFloat && p.f < c.threshold;
                break;
        }
        if (!ok) return false;
    }
    return true;
}

void Animator::ConsumeTriggers(const AnimatorTransition& t) {
    const auto& defs = _controller->parameters();
    for (const AnimatorCondition& c : t.conditions)
        if (c.parameter >= 0 && defs[static_cast<size_t>(c.parameter)].type == AnimatorParameterType::Trigger)
            _params[static_cast<size_t>(c.parameter)].b = false;
}

bool Animator::Sample(const Ref<Animator>& self, uint32_t gen) {
    const AnimationClip* clip = _controller->state(_current).clip.get();
    if (!clip) return true;
    const double len = clip->length();
    // _time keeps growing from pass to pass, so it is folded here: with a 2 s clip, 4.5 becomes
    // 0.5 when looping and 2.0 when not.
    double t = _time;
    if (clip->loop() && len > 0.0)
        t = std::fmod(t, len);
    else if (t > len)
        t = len;
    const float ft = static_cast<float>(t);
    const auto& curves = clip->curves();
    const auto& map = _stateCurves[static_cast<size_t>(_current)];
    std::array<float, 4> v{};
    for (size_t i = 0; i < map.size(); ++i) {
        const AnimationCurve& c = curves[i];
        Binding& b = _bindings[map[i]];
        if (c.keys().empty()) continue;
        if (c.property() == AnimProperty::Sprite) {
            Apply(b, v, c.SampleSprite(ft));
        } else {
            c.Sample(ft, v);
            Apply(b, v, nullptr);
        }
        // Switching an object on or off wakes scripts, which may do anything.
        if (c.property() == AnimProperty::Active && !Alive(self, gen)) return false;
    }
    return true;
}

// Sends the events after `from` up to and including `to`, so one on the edge between two steps is
// sent once; includeFrom adds those exactly at `from`. For a looping 1 s clip, 0.9 to 2.1 walks
// passes 0 to 2 and sends an event at 0.5 once, at 1.5.
bool Animator::FireEvents(double from, double to, bool includeFrom, const Ref<Animator>& self, uint32_t gen) {
    const AnimationClip* clip = _controller->state(_current).clip.get();
    if (!clip || clip->events().empty()) return true;
    if (to < from || (to == from && !includeFrom)) return true;
    const auto& events = clip->events();
    const double len = clip->length();
    GameObject* go = gameObject();

    int64_t firstPass = 0;
    int64_t lastPass = 0;
    if (clip->loop() && len > 0.0) {
        // The pass before `from` too: its end event sits exactly where the next pass starts.
        firstPass = std::max<int64_t>(0, static_cast<int64_t>(std::floor(from / len)) - 1);
        lastPass = static_cast<int64_t>(std::floor(to / len));
        // Drops the oldest passes, not the newest: with lastPass 1000 the loop starts at 936 or
        // later.
        firstPass = std::max(firstPass, lastPass - kMaxPassesPerUpdate);
    }
    for (int64_t pass = firstPass; pass <= lastPass; ++pass) {
        const double base = static_cast<double>(pass) * len;
        for (size_t i = 0; i < events.size(); ++i) {
            const double at = base + events[i].time;
            // Ending the whole search here relies on the events being in time order and within the
            // clip's length.
            if (at > to) return true;
            if (at < from || (at == from && !includeFrom)) continue;
            ++_callbackDepth;
            if (!go->SendMessage(events[i].function, events[i].argument))
                Log::ErrorOnce("anim-event:" + go->name + ":" + events[i].function,
                               "Animator on '%s': no behaviour answers the clip's call '%s'",
                               go->name.c_str(), events[i].function.c_str());
            if (!self) return false;
            --_callbackDepth;
            if (_callbackDepth == 0) _retired.clear();
            if (!Running(self, gen)) return false;
        }
    }
    return true;
}

// Enters the state if that is still due, takes at most one transition, moves the time, then
// samples, sends events and updates the behaviours. These stages can run game code, so a failed
// check after one drops the rest of the step.
void Animator::Step(float dt, const Ref<Animator>& self) {
    const uint32_t gen = _generation;
    if (!_entered && (!EnterCurrent(self, gen) || !Running(self, gen))) return;

    const int t = FindTransition();
    if (t >= 0) {
        const AnimatorTransition& tr = _controller->transitions()[static_cast<size_t>(t)];
        // Done before ChangeState, so a trigger set again by an exit or enter callback is kept for
        // a later step.
        ConsumeTriggers(tr);
        if (!ChangeState(tr.to, 0.0, self, gen) || !Running(self, gen)) return;
    }

    const double from = _time;
    // Read after a possible transition, because EnterCurrent sets it, and cleared before any
    // further callback, so a Play made there can set it again.
    const bool includeFrom = _includeStart;
    _includeStart = false;
    const double rate = static_cast<double>(_controller->state(_current).speed) * speed;
    // A zero or negative rate freezes the time. State speed 2, animator speed 0.5 and dt 0.1
    // advance it by 0.1.
    if (rate > 0.0) _time += static_cast<double>(dt) * rate;

    // Sampled before the events go out, so their receivers find the pose of the new time.
    if (!Sample(self, gen) || !Running(self, gen)) return;
    if (!FireEvents(from, _time, includeFrom, self, gen)) return;

    const StateInfo info = MakeInfo(_current);
    auto& list = _stateBehaviours[static_cast<size_t>(_current)];
    for (size_t i = 0; i < list.size(); ++i) {
        ++_callbackDepth;
        list[i]->OnStateUpdate(*this, info, 0);
        if (!self) return;
        --_callbackDepth;
        if (!Running(self, gen)) return;
    }
}

void Animator::Update(float dt) {
    if (!_controller || _current < 0 || dt <= 0.0f || _updating) return;
    if (!isActiveAndEnabled() || IsDestroying()) return;
    EnsureBound();
    const Ref<Animator> self(this);
    // Makes an Update called from within a callback return at once.
    _updating = true;
    Step(dt, self);
    if (!self) return;
    _updating = false;
    // At a greater depth a behaviour's callback is still on the stack, so what was retired has to
    // outlive it.
    if (_callbackDepth == 0) {
        _retired.clear();
        _retiredController.reset();
    }
}

// Restarts the state even if it is the current one, exit and enter callbacks included.
// normalizedTime counts passes: 0.5 of a 2 s state starts at 1.0.
void Animator::Play(std::string_view stateName, float normalizedTime) {
    if (!_controller) return;
    const int s = _controller->FindState(stateName);
    if (s < 0) {
        Log::Error("Animator on '%s': no state '%.*s' to play", gameObject()->name.c_str(),
                   static_cast<int>(stateName.size()), stateName.data());
        return;
    }
    EnsureBound();
    // Ends any step, Play or Rebind in progress further up the stack: its next Alive test fails.
    const uint32_t gen = ++_generation;
    const Ref<Animator> self(this);
    const double start = static_cast<double>(normalizedTime) * _controller->state(s).length();
    if (!ChangeState(s, start, self, gen)) return;
    _includeStart = true;
    // Shows the pose at once; events from the start time on wait for the next Update.
    Sample(self, gen);
}

// Sends the exit callbacks, then resets parameters, state and captured targets. The default state
// is only selected here; the next Step enters it.
void Animator::Rebind() {
    if (!_controller) return;
    EnsureBound();
    const uint32_t gen = ++_generation;
    const Ref<Animator> self(this);
    if (_entered && _current >= 0) {
        const StateInfo info = MakeInfo(_current);
        // Cleared first, so a Play from an exit callback does not send this state OnStateExit
        // again.
        _entered = false;
        auto& list = _stateBehaviours[static_cast<size_t>(_current)];
        for (size_t i = 0; i < list.size(); ++i) {
            ++_callbackDepth;
            list[i]->OnStateExit(*this, info, 0);
            if (!self) return;
            --_callbackDepth;
            if (!Alive(self, gen)) return;
        }
    }
    ResetParameters();
    _current = _controller->defaultState();
    _time = 0.0;
    _entered = false;
    _includeStart = true;
    for (size_t i = 0; i < _bindings.size(); ++i) {
        Binding& b = _bindings[i];
        Resolve(b);
        if (b.captured) Apply(b, b.rest, b.restSprite);
        if (!Alive(self, gen)) return;
    }
}

}  // namespace eng
