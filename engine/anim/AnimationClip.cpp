/*
 * Stores keyed values over time and answers what a property is worth at a given moment. Each Key
 * overload packs its value into a Keyframe and hands it to Insert, which checks the value's kind
 * against the property and keeps the keys in ascending time. Sampling depends on that order: KeyAt
 * finds the segment by binary search, then Sample eases between the keys at its two ends. A clip
 * gathers such curves together with events sorted by time.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace eng {

namespace {
// The usual "back" constant: about 10 % past the target at its furthest.
constexpr float kBackOvershoot = 1.70158f;

// Used for Insert's error text; a value with no case here prints as "?".
const char* PropertyName(AnimProperty p) {
    switch (p) {
        case AnimProperty::LocalPosition:
            return "LocalPosition";
        case AnimProperty::LocalPositionX:
            return "LocalPositionX";
        case AnimProperty::LocalPositionY:
            return "LocalPositionY";
        case AnimProperty::LocalScale:
            return "LocalScale";
        case AnimProperty::LocalScaleX:
            return "LocalScaleX";
        case AnimProperty::LocalScaleY:
            return "LocalScaleY";
        case AnimProperty::LocalRotation:
            return "LocalRotation";
        case AnimProperty::Color:
            return "Color";
        case AnimProperty::Alpha:
            return "Alpha";
        case AnimProperty::Sprite:
            return "Sprite";
        case AnimProperty::Active:
            return "Active";
        case AnimProperty::Visible:
            return "Visible";
    }
    return "?";
}
}  // namespace

float Ease(Interpolation interpolation, float u) {
    // These two returns make the ends exact for every mode, so even Step gives 1 at u = 1.
    if (u <= 0.0f) return 0.0f;
    if (u >= 1.0f) return 1.0f;
    switch (interpolation) {
        case Interpolation::Step:
            return 0.0f;
        case Interpolation::EaseInOut:
            return u * u * (3.0f - 2.0f * u);
        case Interpolation::EaseOutBack: {
            const float v = u - 1.0f;
            // Rises above 1 before settling: at u = 0.5, v is -0.5 and the result is about 1.088.
            return 1.0f + (kBackOvershoot + 1.0f) * v * v * v + kBackOvershoot * v * v;
        }
        // Inherit is normally resolved before this call; if it does arrive, it acts as Linear.
        case Interpolation::Inherit:
        case Interpolation::Linear:
            break;
    }
    return u;
}

int ChannelCount(AnimProperty property) {
    switch (property) {
        case AnimProperty::LocalPosition:
        case AnimProperty::LocalScale:
            return 2;
        case AnimProperty::Color:
            return 4;
        default:
            return 1;
    }
}

bool IsStepped(AnimProperty property) {
    return property == AnimProperty::Sprite || property == AnimProperty::Active ||
           property == AnimProperty::Visible;
}

bool NeedsGraphic(AnimProperty property) {
    return property == AnimProperty::Color || property == AnimProperty::Alpha ||
           property == AnimProperty::Sprite || property == AnimProperty::Visible;
}

// A curve has nothing further to inherit from, so Inherit becomes Linear here and Sample can fall
// back on the stored mode.
AnimationCurve::AnimationCurve(std::string path, AnimProperty property, Interpolation interpolation)
    : _path(std::move(path)),
      _property(property),
      _interpolation(interpolation == Interpolation::Inherit ? Interpolation::Linear : interpolation) {}

AnimationCurve& AnimationCurve::Insert(const Keyframe& key, KeyKind kind) {
    bool fits = false;
    switch (_property) {
        case AnimProperty::Sprite:
            fits = kind == KeyKind::Sprite;
            break;
        case AnimProperty::Active:
        case AnimProperty::Visible:
            fits = kind == KeyKind::Bool;
            break;
        default:
            // One, Two and Four have the values 1, 2 and 4 so that they compare directly with the
            // channel count. Bool and Sprite follow as 5 and 6 and match no count.
            fits = static_cast<int>(kind) == ChannelCount(_property);
            break;
    }
    if (!fits) {
        Log::Error("AnimationCurve '%s' %s: key at %.3f has the wrong kind of value", _path.c_str(),
                   PropertyName(_property), key.time);
        // The key is dropped and the curve stays unchanged, but a chain of Key calls can go on.
        return *this;
    }
    auto it = std::lower_bound(_keys.begin(), _keys.end(), key.time,
                               [](const Keyframe& k, float t) { return k.time < t; });
    // Replacing on an equal time keeps times distinct, so Sample never divides by a zero gap. The
    // comparison is exact: times that differ slightly stay two keys.
    if (it != _keys.end() && it->time == key.time)
        *it = key;
    else
        _keys.insert(it, key);
    return *this;
}

AnimationCurve& AnimationCurve::Key(float time, float value, Interpolation interpolation) {
    Keyframe k;
    k.time = time;
    k.value = {value, 0.0f, 0.0f, 0.0f};
    k.interpolation = interpolation;
    return Insert(k, KeyKind::One);
}

AnimationCurve& AnimationCurve::Key(float time, Vec2 value, Interpolation interpolation) {
    Keyframe k;
    k.time = time;
    k.value = {value.x, value.y, 0.0f, 0.0f};
    k.interpolation = interpolation;
    return Insert(k, KeyKind::Two);
}

AnimationCurve& AnimationCurve::Key(float time, Color value, Interpolation interpolation) {
    Keyframe k;
    k.time = time;
    k.value = {value.r, value.g, value.b, value.a};
    k.interpolation = interpolation;
    return Insert(k, KeyKind::Four);
}

AnimationCurve& AnimationCurve::Key(float time, bool value) {
    Keyframe k;
    k.time = time;
    k.value = {value ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f};
    k.interpolation = Interpolation::Step;
    return Insert(k, KeyKind::Bool);
}

// The curve holds just the pointer, so the sprite must outlive its use here. The float channels
// stay zero.
AnimationCurve& AnimationCurve::Key(float time, const Sprite* sprite) {
    Keyframe k;
    k.time = time;
    k.sprite = sprite;
    k.interpolation = Interpolation::Step;
    return Insert(k, KeyKind::Sprite);
}

size_t AnimationCurve::KeyAt(float t) const {
    // Last key with time <= t.
    auto it = std::upper_bound(_keys.begin(), _keys.end(), t,
                               [](float x, const Keyframe& k) { return x < k.time; });
    // With keys at 0, 0.3 and 0.5, t = 0.3 gives index 1. An empty curve also gives 0, so callers
    // must check for that first.
    return it == _keys.begin() ? 0 : static_cast<size_t>(it - _keys.begin()) - 1;
}

void AnimationCurve::Sample(float t, std::array<float, 4>& out) const {
    // With no keys, out keeps whatever the caller put in it.
    if (_keys.empty()) return;
    const size_t i = KeyAt(t);
    const Keyframe& a = _keys[i];
    // Covers the last key, a time before the first key and an exact hit, all without blending.
    if (i + 1 >= _keys.size() || t <= a.time) {
        out = a.value;
        return;
    }
    const Keyframe& b = _keys[i + 1];
    // A stepped property overrides both settings; otherwise the key's own mode wins over the
    // curve's.
    const Interpolation mode =
        IsStepped(_property) ? Interpolation::Step
                             : (a.interpolation == Interpolation::Inherit ? _interpolation : a.interpolation);
    const float f = Ease(mode, (t - a.time) / (b.time - a.time));
    // The fraction may exceed 1 with EaseOutBack: from -6.4 to 0, halfway through the time gives
    // about 0.56. Unused channels are zero in both keys and stay zero.
    for (size_t c = 0; c < 4; ++c) out[c] = a.value[c] + (b.value[c] - a.value[c]) * f;
}

const Sprite* AnimationCurve::SampleSprite(float t) const {
    if (_keys.empty()) return nullptr;
    return _keys[KeyAt(t)].sprite;
}

// A zero or negative length becomes 0 and turns looping off, so a looping clip has a length above
// zero.
AnimationClip::AnimationClip(std::string name, float length, bool loop)
    : _name(std::move(name)), _length(length > 0.0f ? length : 0.0f), _loop(loop && length > 0.0f) {}

AnimationCurve& AnimationClip::AddCurve(std::string path, AnimProperty property,
                                        Interpolation interpolation) {
    return _curves.emplace_back(std::move(path), property, interpolation);
}

AnimationClip& AnimationClip::AddEvent(float time, std::string function, std::string argument) {
    const float t = std::clamp(time, 0.0f, _length);
    // Searching for the first later event puts a new one behind those at the same time. In a clip
    // of 0.28 s, an event at 0.5 is stored at 0.28.
    auto it = std::upper_bound(_events.begin(), _events.end(), t,
                               [](float x, const AnimationEvent& e) { return x < e.time; });
    _events.insert(it, AnimationEvent{t, std::move(function), std::move(argument)});
    return *this;
}

}  // namespace eng
