#pragma once
#include "engine/core/Math.h"

namespace eng {

class GameObject;

// 2D transform: position, rotation in degrees (counter-clockwise), scale. World values are
// derived through the parent chain on demand; hierarchies here are shallow.
class Transform {
  public:
    explicit Transform(GameObject* owner) : _owner(owner) {}

    Vec2 localPosition() const { return _localPosition; }
    float localRotation() const { return _localRotation; }
    Vec2 localScale() const { return _localScale; }
    void SetLocalPosition(Vec2 p) { _localPosition = p; }
    void SetLocalRotation(float deg) { _localRotation = deg; }
    void SetLocalScale(Vec2 s) { _localScale = s; }

    Vec2 position() const;
    float rotation() const;
    Vec2 lossyScale() const;
    void SetPosition(Vec2 world);
    void SetRotation(float worldDeg);
    void Translate(Vec2 delta) { SetPosition(position() + delta); }

    Vec2 TransformPoint(Vec2 local) const;
    Vec2 InverseTransformPoint(Vec2 world) const;

    Transform* parent() const;
    GameObject* gameObject() const { return _owner; }

  private:
    GameObject* _owner;
    Vec2 _localPosition{};
    float _localRotation = 0.0f;
    Vec2 _localScale{1.0f, 1.0f};
    // Cosine and sine of the rotation they were last taken for (compared bit for bit, so -0 and
    // +0 keep their own sines): world points are asked for far more often than rotations change.
    mutable float _sinCosOf = 0.0f, _cos = 1.0f, _sin = 0.0f;
};

}  // namespace eng
