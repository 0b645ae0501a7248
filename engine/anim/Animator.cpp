/*
 * Ties an animator to the objects its controller's clips animate and moves values to and from
 * them. SetController drops the old state, makes a fresh set of behaviours and lists the distinct
 * path and property pairs as bindings. EnsureBound later resolves those pairs to live objects and
 * captures their rest values, and Apply writes values back through the same bindings. The bindings
 * borrow path strings from the controller's clips, so they are rebuilt with each controller. A
 * separate helper estimates how much larger animation can make an object and is handed out as a
 * probe at start-up.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/anim/AnimationSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Graphic.h"
#include "engine/render/RenderDevice.h"

namespace eng {

namespace {

// "" is the object itself; "/"-separated segments are child indices (digits) or child names.
GameObject* ResolvePath(GameObject* root, std::string_view path) {
    // For "2/icon" this takes the third child, then that child's child named "icon". Empty
    // segments are skipped, so a doubled or trailing slash does no harm. A name made only of
    // digits is taken as an index, so such a child cannot be reached by name. A failed step gives
    // null and ends the walk.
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

// The largest scale a curve gives over its clip: at its keys and along the easing between them
// (an entrance passes its last key a little).
float LargestScale(const AnimationCurve& c, float length) {
    // A two-axis curve fills v[0] and v[1], a single-axis one only v[0]. Sizes are compared
    // without sign, since a negative scale mirrors but is just as large.
    const int channels = c.property() == AnimProperty::LocalScale ? 2 : 1;
    std::array<float, 4> v{};
    float largest = 0.0f;
    const auto at = [&](float t) {
        c.Sample(t, v);
        for (int i = 0; i < channels; ++i) largest = std::max(largest, std::fabs(v[static_cast<size_t>(i)]));
    };
    // 49 evenly spaced samples, both ends included, catch overshoot between keys; sampling the
    // keys as well catches a peak that falls between two samples.
    constexpr int kSamples = 48;
    for (int i = 0; i <= kSamples; ++i) at(length * static_cast<float>(i) / kSamples);
    for (const Keyframe& k : c.keys()) at(k.time);
    return largest;
}

// Over its present size, the most the animators of an object and its parents scale it.
float Growth(const GameObject& object) {
    // Starts at 1 and each animator contributes at least 1, so clips that only shrink never lower
    // the result. Animators up the parent chain multiply: 1.5 on the object and 2 on its parent
    // give 3. The total is capped at 8.
    constexpr float kMostGrowth = 8.0f;
    float growth = 1.0f;
    for (const GameObject* a = &object; a; a = a->parent()) {
        const Animator* animator = a->GetComponent<Animator>();
        const AnimatorController* controller = animator ? animator->controller() : nullptr;
        if (!controller) continue;
        float most = 1.0f;
        for (const AnimatorState& state : controller->states()) {
            if (!state.clip) continue;
            for (const AnimationCurve& c : state.clip->curves()) {
                const AnimProperty p = c.property();
                if (p != AnimProperty::LocalScale && p != AnimProperty::LocalScaleX &&
                    p != AnimProperty::LocalScaleY)
                    continue;
                // A curve counts only if its target is the object itself or lies between it and
                // this animator's object, as only those scales reach the object. The cast is
                // needed because ResolvePath takes a mutable root; nothing is changed through it.
                const GameObject* target = ResolvePath(const_cast<GameObject*>(a), c.path());
                const GameObject* on = &object;
                while (on && on != target && on != a) on = on->parent();
                if (!target || on != target) continue;  // scales something else
                // A curve peaking at 1.2 on a target now at 0.5 gives 2.4; on a target now at 0 it
                // gives 1.2.
                const Vec2 now = target->transform().localScale();
                const float current = p == AnimProperty::LocalScaleX ? std::fabs(now.x)
                                      : p == AnimProperty::LocalScaleY
                                          ? std::fabs(now.y)
                                          : std::max(std::fabs(now.x), std::fabs(now.y));
                // Hidden at no size yet (it pops in): measured from its full size.
                most = std::max(most,
                                LargestScale(c, state.clip->length()) / (current > 1e-3f ? current : 1.0f));
            }
        }
        growth *= most;
    }
    return std::min(growth, kMostGrowth);
}

// The initialiser exists for its side effect: it registers Growth during static initialisation,
// and the comma operator leaves true as the stored value.
const bool kGrowthProbe = (SetGrowthProbe(&Growth), true);

}  // namespace

// Null until SetController has stored the animator in the behaviour.
GameObject* StateMachineBehaviour::gameObject() const {
    return _animator ? _animator->gameObject() : nullptr;
}

Animator::Animator() = default;
Animator::~Animator() = default;

// The system keeps a raw pointer, so each attach has to be matched by the Unregister in OnDetach.
void Animator::OnAttach() {
    AnimationSystem::Get().Register(this);
}
void Animator::OnDetach() {
    AnimationSystem::Get().Unregister(this);
}

// Binding on waking captures the rest pose before the first update writes to the targets.
// EnsureBound works once per controller, so switching off and on again does not capture a
// half-animated pose.
void Animator::OnActivityChanged() {
    if (_controller && isActiveAndEnabled()) EnsureBound();
}

// ---------------------------------------------------------------------------------------------
// Controller and bindings

void Animator::Retire() {
    // With no callback running the behaviours can be destroyed at once. Otherwise they move to
    // _retired, because destroying one whose method is still executing would pull its members from
    // under it.
    if (_callbackDepth == 0) {
        _stateBehaviours.clear();
        return;
    }
    // A behaviour of the old controller is still on the stack.
    for (auto& list : _stateBehaviours)
        for (auto& b : list) _retired.push_back(std::move(b));
    _stateBehaviours.clear();
    // A second swap during the same callbacks leaves the first saved controller in place.
    if (!_retiredController) _retiredController = _controller;
}

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    // The new number lets an update already in progress notice that its state has been replaced.
    ++_generation;
    // Has to run before _controller is overwritten, since it may need to keep the old one alive.
    Retire();
    _controller = std::move(controller);
    // These hold pointers to path strings owned by the old controller's clips, so none may be kept
    // past the swap.
    _bindings.clear();
    _stateCurves.clear();
    _bound = false;
    _entered = false;
    _includeStart = true;
    _time = 0.0;
    _current = _controller ? _controller->defaultState() : -1;
    ResetParameters();
    if (!_controller) return;

    // One list per state, even if it stays empty, so that a state index can be used directly.
    _stateBehaviours.resize(static_cast<size_t>(_controller->stateCount()));
    for (int s = 0; s < _controller->stateCount(); ++s) {
        auto& list = _stateBehaviours[static_cast<size_t>(s)];
        for (const StateBehaviourFactory& make : _controller->state(s).behaviours) {
            if (!make) continue;
            std::unique_ptr<StateMachineBehaviour> b = make();
            if (!b) continue;
            // Set only after the factory returns, so a behaviour cannot use gameObject() in its
            // constructor.
            b->_animator = this;
            list.push_back(std::move(b));
        }
    }
    // Resolved later: the children a clip animates may not have been built yet.
    BuildBindings();
}

// States that animate the same path and property share one binding, and so one rest value. If
// state 0 fades "icon" and state 1 fades and scales it, there are two bindings and the state lists
// are {0} and {0, 1}. Entry n of a list belongs to curve n of the clip, so one is pushed per
// curve, in order. Paths are compared as text.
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
    // Set even when some targets are missing, so the warning comes once per controller;
    // ResolveState does the later retries.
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

// The first captured value is kept when a target is looked up again. Reading it anew could take an
// animated value for the rest pose.
void Animator::Resolve(Binding& b) {
    GameObject* g = ResolvePath(gameObject(), *b.path);
    b.target.Reset(g);
    b.graphic.Reset(g && NeedsGraphic(b.property) ? g->GetComponent<Graphic>() : nullptr);
    if (!b.captured && Usable(b)) Capture(b);
}

void Animator::ResolveState(int state) {
    // Also covers -1, the index when there is no state. Bindings that still work are left alone,
    // which saves walking their paths again.
    if (state < 0 || static_cast<size_t>(state) >= _stateCurves.size()) return;
    for (uint16_t i : _stateCurves[static_cast<size_t>(state)]) {
        Binding& b = _bindings[i];
        if (!Usable(b)) Resolve(b);
    }
}

// Needs a usable binding, as target and graphic are dereferenced unchecked. Values use the slots
// Apply reads, so a captured rest can be passed straight back to it.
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
    // Checked on each write, because the target or its graphic may have been destroyed since it
    // was resolved.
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
            // Reads the other axis back from the transform, so separate X and Y curves can drive
            // one object without undoing each other.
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
            // On/off values travel as floats: 0.5 and above is on, 0.49 is off, and the 1 or 0
            // stored by Capture comes back unchanged.
            g->SetActive(v[0] >= 0.5f);
            break;
        case AnimProperty::Visible:
            gr->SetEnabled(v[0] >= 0.5f);
            break;
    }
}

}  // namespace eng
