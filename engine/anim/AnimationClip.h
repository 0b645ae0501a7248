#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

struct Sprite;

// How a key moves on towards the next key.
enum class Interpolation : uint8_t {
    Inherit,  // keys only: use the curve's setting
    Linear,
    Step,         // hold the key's value until the next key
    EaseInOut,    // smooth start and stop
    EaseOutBack,  // fast start, passes the next key a little and settles on it (entrances)
};

// Eased fraction for u in [0, 1]; f(0) = 0 and f(1) = 1 exactly.
float Ease(Interpolation interpolation, float u);

// What a curve drives on its target object.
enum class AnimProperty : uint8_t {
    LocalPosition,  // x, y
    LocalPositionX,
    LocalPositionY,
    LocalScale,  // x, y
    LocalScaleX,
    LocalScaleY,
    LocalRotation,  // degrees
    Color,          // r, g, b, a of the target's first Graphic
    Alpha,          // alpha alone, so a fade keeps a colour chosen by code
    Sprite,         // sprite of the first Graphic; always stepped
    Active,         // SetActive on the target; always stepped
    Visible,        // enabled flag of the first Graphic; always stepped
};

// Number of float channels a key of this property carries (stepped properties count 1).
int ChannelCount(AnimProperty property);
bool IsStepped(AnimProperty property);
bool NeedsGraphic(AnimProperty property);

struct Keyframe {
    float time = 0.0f;
    std::array<float, 4> value{};
    const Sprite* sprite = nullptr;
    // Governs the way from this key to the next one.
    Interpolation interpolation = Interpolation::Inherit;
};

// Keys of one property on one object. The target is a child path relative to the animated
// object: "" is the object itself, segments are separated by "/", a segment of digits is a child
// index and anything else a child name ("0/1", "Door/0").
class AnimationCurve {
  public:
    AnimationCurve(std::string path, AnimProperty property, Interpolation interpolation);

    const std::string& path() const { return _path; }
    AnimProperty property() const { return _property; }
    Interpolation interpolation() const { return _interpolation; }
    const std::vector<Keyframe>& keys() const { return _keys; }

    // Keys are kept sorted by time; a key at the time of an existing key replaces it.
    AnimationCurve& Key(float time, float value, Interpolation interpolation = Interpolation::Inherit);
    AnimationCurve& Key(float time, Vec2 value, Interpolation interpolation = Interpolation::Inherit);
    AnimationCurve& Key(float time, Color value, Interpolation interpolation = Interpolation::Inherit);
    AnimationCurve& Key(float time, bool value);
    AnimationCurve& Key(float time, const Sprite* sprite);

    // Channels at clip time t. Before the first key: the first key; from the last key on: exactly
    // the last key.
    void Sample(float t, std::array<float, 4>& out) const;
    const Sprite* SampleSprite(float t) const;

  private:
    enum class KeyKind : uint8_t { One = 1, Two = 2, Four = 4, Bool, Sprite };
    AnimationCurve& Insert(const Keyframe& key, KeyKind kind);
    // Index of the last key at or before t (0 when t is before the first key).
    size_t KeyAt(float t) const;

    std::string _path;
    AnimProperty _property;
    Interpolation _interpolation;
    std::vector<Keyframe> _keys;
};

// A named call at a point of a clip, delivered with GameObject::SendMessage(function, argument)
// to the animated object's behaviours.
struct AnimationEvent {
    float time = 0.0f;
    std::string function;
    std::string argument;
};

// Curves and events over `length` seconds. Clips are built once (in content/) and shared by
// every state and animator that plays them; they do not change after that.
class AnimationClip {
  public:
    AnimationClip(std::string name, float length, bool loop = false);
    AnimationClip(const AnimationClip&) = delete;
    AnimationClip& operator=(const AnimationClip&) = delete;

    const std::string& name() const { return _name; }
    float length() const { return _length; }
    bool loop() const { return _loop; }

    AnimationCurve& AddCurve(std::string path, AnimProperty property,
                             Interpolation interpolation = Interpolation::Linear);
    // Times outside [0, length] are clamped into it. Events at one time keep the order added.
    AnimationClip& AddEvent(float time, std::string function, std::string argument = {});

    const std::deque<AnimationCurve>& curves() const { return _curves; }
    const std::vector<AnimationEvent>& events() const { return _events; }

  private:
    std::string _name;
    float _length;
    bool _loop;
    std::deque<AnimationCurve> _curves;  // deque: a curve handed out stays put while more are added
    std::vector<AnimationEvent> _events;
};

}  // namespace eng
