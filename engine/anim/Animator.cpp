#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Graphic.h"

namespace eng {

namespace {

// A tiny looping clip under a huge step would otherwise send its events thousands of times.
constexpr int64_t kMaxPassesPerUpdate = 64;

const std::string kNoState;

// "" is the object itself; "/"-separated segments are child indices (digits) or child names.
GameObject* ResolvePath(GameObject* root, std::string_view path) {
    GameObject* g = root;
    size_t pos = 0;
    while (g && pos < path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view seg = path.substr(pos, end - pos);
        pos = end + 1;
        if (seg.empty()) continue;
        bool digits = true;
        size_t index = 0;
        for (char c : seg) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            index = index * 10 + static_cast<size_t>(c - '0');
        }
        g = digits ? g->GetChild(index) : g->FindChild(seg);
    }
    return g;
}

const char* TypeName(AnimatorParameterType t) {
    switch (t) {
        case AnimatorParameterType::Float:
            return "float";
        case AnimatorParameterType::Bool:
            return "bool";
        case AnimatorParameterType::Trigger:
            return "trigger";
    }
    return "?";
}

}  // namespace

GameObject* StateMachineBehaviour::gameObject() const {
    return _animator ? _animator->gameObject() : nullptr;
}

Animator::Animator() = default;
Animator::~Animator() = default;

void Animator::OnAttach() {
    AnimationSystem::Get().Register(this);
}
void Animator::OnDetach() {
    AnimationSystem::Get().Unregister(this);
}

void Animator::OnActivityChanged() {
    if (_controller && isActiveAndEnabled()) EnsureBound();
}

// ---------------------------------------------------------------------------------------------
// Controller and bindings

void Animator::Retire() {
    if (_callbackDepth == 0) {
        _stateBehaviours.clear();
        return;
    }
    // A behaviour of the old controller is still on the stack.
    for (auto& list : _stateBehaviours)
        for (auto& b : list) _retired.push_back(std::move(b));
    _stateBehaviours.clear();
    if (!_retiredController) _retiredController = _controller;
}

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    ++_generation;
    Retire();
    _controller = std::move(controller);
    _bindings.clear();
    _stateCurves.clear();
    _bound = false;
    _entered = false;
    _includeStart = true;
    _time = 0.0;
    _current = _controller ? _controller->defaultState() : -1;
    ResetParameters();
    if (!_controller) return;

    _stateBehaviours.resize(static_cast<size_t>(_controller->stateCount()));
    for (int s = 0; s < _controller->stateCount(); ++s) {
        auto& list = _stateBehaviours[static_cast<size_t>(s)];
        for (const StateBehaviourFactory& make : _controller->state(s).behaviours) {
            if (!make) continue;
            std::unique_ptr<StateMachineBehaviour> b = make();
            if (!b) continue;
            b->_animator = this;
            list.push_back(std::move(b));
        }
    }
    // Resolved later: the children a clip animates may not have been built yet.
    BuildBindings();
}

void Animator::BuildBindings() {
    _stateCurves.resize(static_cast<size_t>(_controller->stateCount()));
    for (int s = 0; s < _controller->stateCount(); ++s) {
        const AnimationClip* clip = _controller->state(s).clip.get();
        if (!clip) continue;
        auto& map = _stateCurves[static_cast<size_t>(s)];
        for (const AnimationCurve& c : clip->curves()) {
            size_t i = 0;
            while (i < _bindings.size() &&
                   !(_bindings[i].property == c.property() && *_bindings[i].path == c.path()))
                ++i;
            if (i == _bindings.size()) {
                Binding b;
                b.path = &c.path();
                b.property = c.property();
                _bindings.push_back(b);
            }
            map.push_back(static_cast<uint16_t>(i));
        }
    }
}

void Animator::EnsureBound() {
    if (_bound || !_controller) return;
    _bound = true;
    for (Binding& b : _bindings) {
        Resolve(b);
        if (!Usable(b))
            Log::Warning("Animator on '%s': nothing to animate at '%s'", gameObject()->name.c_str(),
                         b.path->c_str());
    }
}

bool Animator::Usable(const Binding& b) const {
    return b.target && (!NeedsGraphic(b.property) || b.graphic);
}

void Animator::Resolve(Binding& b) {
    GameObject* g = ResolvePath(gameObject(), *b.path);
    b.target.Reset(g);
    b.graphic.Reset(g && NeedsGraphic(b.property) ? g->GetComponent<Graphic>() : nullptr);
    if (!b.captured && Usable(b)) Capture(b);
}

void Animator::ResolveState(int state) {
    if (state < 0 || static_cast<size_t>(state) >= _stateCurves.size()) return;
    for (uint16_t i : _stateCurves[static_cast<size_t>(state)]) {
        Binding& b = _bindings[i];
        if (!Usable(b)) Resolve(b);
    }
}

void Animator::Capture(Binding& b) {
    const Transform& t = b.target->transform();
    Graphic* gr = b.graphic.Get();
    auto& r = b.rest;
    switch (b.property) {
        case AnimProperty::LocalPosition:
            r = {t.localPosition().x, t.localPosition().y, 0, 0};
            break;
        case AnimProperty::LocalPositionX:
            r[0] = t.localPosition().x;
            break;
        case AnimProperty::LocalPositionY:
            r[0] = t.localPosition().y;
            break;
        case AnimProperty::LocalScale:
            r = {t.localScale().x, t.localScale().y, 0, 0};
            break;
        case AnimProperty::LocalScaleX:
            r[0] = t.localScale().x;
            break;
        case AnimProperty::LocalScaleY:
            r[0] = t.localScale().y;
            break;
        case AnimProperty::LocalRotation:
            r[0] = t.localRotation();
            break;
        case AnimProperty::Color:
            r = {gr->color.r, gr->color.g, gr->color.b, gr->color.a};
            break;
        case AnimProperty::Alpha:
            r[0] = gr->color.a;
            break;
        case AnimProperty::Sprite:
            b.restSprite = gr->sprite;
            break;
        case AnimProperty::Active:
            r[0] = b.target->activeSelf() ? 1.0f : 0.0f;
            break;
        case AnimProperty::Visible:
            r[0] = gr->enabled() ? 1.0f : 0.0f;
            break;
    }
    b.captured = true;
}

void Animator::Apply(Binding& b, const std::array<float, 4>& v, const Sprite* sprite) {
    GameObject* g = b.target.Get();
    if (!g) return;
    Graphic* gr = nullptr;
    if (NeedsGraphic(b.property)) {
        gr = b.graphic.Get();
        if (!gr) return;
    }
    Transform& t = g->transform();
    switch (b.property) {
        case AnimProperty::LocalPosition:
            t.SetLocalPosition({v[0], v[1]});
            break;
        case AnimProperty::LocalPositionX:
            t.SetLocalPosition({v[0], t.localPosition().y});
            break;
        case AnimProperty::LocalPositionY:
            t.SetLocalPosition({t.localPosition().x, v[0]});
            break;
        case AnimProperty::LocalScale:
            t.SetLocalScale({v[0], v[1]});
            break;
        case AnimProperty::LocalScaleX:
            t.SetLocalScale({v[0], t.localScale().y});
            break;
        case AnimProperty::LocalScaleY:
            t.SetLocalScale({t.localScale().x, v[0]});
            break;
        case AnimProperty::LocalRotation:
            t.SetLocalRotation(v[0]);
            break;
        case AnimProperty::Color:
            gr->color = Color{v[0], v[1], v[2], v[3]};
            break;
        case AnimProperty::Alpha:
            gr->color.a = v[0];
            break;
        case AnimProperty::Sprite:
            gr->sprite = sprite;
            break;
        case AnimProperty::Active:
            g->SetActive(v[0] >= 0.5f);
            break;
        case AnimProperty::Visible:
            gr->SetEnabled(v[0] >= 0.5f);
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Parameters

void Animator::ResetParameters() {
    _params.clear();
    if (!_controller) return;
    for (const AnimatorParameter& p : _controller->parameters())
        _params.push_back(ParamValue{p.defaultFloat, p.type == AnimatorParameterType::Bool && p.defaultBool});
}

int Animator::ParamIndex(std::string_view name, AnimatorParameterType a, AnimatorParameterType b,
                         const char* op) const {
    const int i = _controller ? _controller->FindParameter(name) : -1;
    if (i < 0) {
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
    const int i = ParamIndex(name, AnimatorParameterType::Bool, AnimatorParameterType::Trigger, "GetBool");
    return i >= 0 && _params[static_cast<size_t>(i)].b;
}

void Animator::SetTrigger(std::string_view name) {
    const int i =
        ParamIndex(name, AnimatorParameterType::Trigger, AnimatorParameterType::Trigger, "SetTrigger");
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
    return len > 0.0f ? static_cast<float>(_time / len) : 1.0f;
}

StateInfo Animator::MakeInfo(int state) const {
    StateInfo info;
    if (!_controller || state < 0) return info;
    const AnimatorState& s = _controller->state(state);
    info.name = s.name;
    info.index = state;
    info.length = s.length();
    info.speed = s.speed;
    info.speedMultiplier = speed;
    info.normalizedTime = state == _current ? normalizedTime() : 0.0f;
    info.loop = s.loop();
    return info;
}

StateInfo Animator::GetCurrentStateInfo(int /*layerIndex*/) const {
    return MakeInfo(_current);
}

float Animator::ClockDelta() const {
    return updateMode == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime : Time::deltaTime;
}

// ---------------------------------------------------------------------------------------------
// Playing

bool Animator::Alive(const Ref<Animator>& self, uint32_t gen) const {
    return self && _generation == gen;
}

bool Animator::Running(const Ref<Animator>& self, uint32_t gen) const {
    return Alive(self, gen) && isActiveAndEnabled() && !IsDestroying();
}

bool Animator::EnterCurrent(const Ref<Animator>& self, uint32_t gen) {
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

int Animator::FindTransition() const {
    const auto& all = _controller->transitions();
    for (int i : _controller->anyStateTransitions()) {
        const AnimatorTransition& t = all[static_cast<size_t>(i)];
        if (t.to < 0 || (t.to == _current && !t.canTransitionToSelf)) continue;
        if (Holds(t)) return i;
    }
    for (int i : _controller->transitionsFrom(_current)) {
        const AnimatorTransition& t = all[static_cast<size_t>(i)];
        if (t.to >= 0 && Holds(t)) return i;
    }
    return -1;
}

bool Animator::Holds(const AnimatorTransition& t) const {
    if (t.hasExitTime && normalizedTime() < t.exitTime) return false;
    const auto& defs = _controller->parameters();
    for (const AnimatorCondition& c : t.conditions) {
        if (c.parameter < 0) return false;
        const ParamValue& p = _params[static_cast<size_t>(c.parameter)];
        const bool isFloat = defs[static_cast<size_t>(c.parameter)].type == AnimatorParameterType::Float;
        bool ok = false;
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
        firstPass = std::max(firstPass, lastPass - kMaxPassesPerUpdate);
    }
    for (int64_t pass = firstPass; pass <= lastPass; ++pass) {
        const double base = static_cast<double>(pass) * len;
        for (size_t i = 0; i < events.size(); ++i) {
            const double at = base + events[i].time;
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

void Animator::Step(float dt, const Ref<Animator>& self) {
    const uint32_t gen = _generation;
    if (!_entered && (!EnterCurrent(self, gen) || !Running(self, gen))) return;

    const int t = FindTransition();
    if (t >= 0) {
        const AnimatorTransition& tr = _controller->transitions()[static_cast<size_t>(t)];
        ConsumeTriggers(tr);
        if (!ChangeState(tr.to, 0.0, self, gen) || !Running(self, gen)) return;
    }

    const double from = _time;
    const bool includeFrom = _includeStart;
    _includeStart = false;
    const double rate = static_cast<double>(_controller->state(_current).speed) * speed;
    if (rate > 0.0) _time += static_cast<double>(dt) * rate;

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
    _updating = true;
    Step(dt, self);
    if (!self) return;
    _updating = false;
    if (_callbackDepth == 0) {
        _retired.clear();
        _retiredController.reset();
    }
}

void Animator::Play(std::string_view stateName, float normalizedTime) {
    if (!_controller) return;
    const int s = _controller->FindState(stateName);
    if (s < 0) {
        Log::Error("Animator on '%s': no state '%.*s' to play", gameObject()->name.c_str(),
                   static_cast<int>(stateName.size()), stateName.data());
        return;
    }
    EnsureBound();
    const uint32_t gen = ++_generation;
    const Ref<Animator> self(this);
    const double start = static_cast<double>(normalizedTime) * _controller->state(s).length();
    if (!ChangeState(s, start, self, gen)) return;
    _includeStart = true;
    Sample(self, gen);
}

void Animator::Rebind() {
    if (!_controller) return;
    EnsureBound();
    const uint32_t gen = ++_generation;
    const Ref<Animator> self(this);
    if (_entered && _current >= 0) {
        const StateInfo info = MakeInfo(_current);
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
