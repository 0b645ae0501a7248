/*
 * Derives world positions, rotations and scales by walking up the owner's parent chain, and turns
 * requested world values back into local ones. A point is scaled, rotated, then moved on its way
 * out to the world, and goes through the reverse on its way in. World results are not stored, so a
 * moved parent shows in its children at the next read.
 */
#include "engine/core/Transform.h"

#include <cstdint>
#include <cstring>

#include "engine/core/GameObject.h"

namespace eng {

Transform* Transform::parent() const {
    GameObject* p = _owner->parent();
    return p ? &p->transform() : nullptr;
}

Vec2 Transform::TransformPoint(Vec2 local) const {
    Vec2 p{local.x * _localScale.x, local.y * _localScale.y};
    if (FloatBits(_sinCosOf) != FloatBits(_localRotation)) {
        const float r = _localRotation * kDeg2Rad;
        _cos = std::cos(r);
        _sin = std::sin(r);
        _sinCosOf = _localRotation;
    }
    p = Rotate(p, _cos, _sin) + _localPosition;
    if (Transform* par = parent()) return par->TransformPoint(p);
    return p;
}

Vec2 Transform::InverseTransformPoint(Vec2 world) const {
    Vec2 p = world;
    if (Transform* par = parent()) p = par->InverseTransformPoint(world);
    p = Rotate(p - _localPosition, -_localRotation);
    // A zero scale has no inverse: that axis gives 0 instead of dividing by zero.
    return {_localScale.x != 0 ? p.x / _localScale.x : 0.0f, _localScale.y != 0 ? p.y / _localScale.y : 0.0f};
}

Vec2 Transform::position() const {
    if (Transform* par = parent()) return par->TransformPoint(_localPosition);
    return _localPosition;
}

void Transform::SetPosition(Vec2 world) {
    if (Transform* par = parent())
        _localPosition = par->InverseTransformPoint(world);
    else
        _localPosition = world;
}

float Transform::rotation() const {
    float r = _localRotation;
    for (Transform* p = parent(); p; p = p->parent()) r += p->_localRotation;
    return r;
}

void Transform::SetRotation(float worldDeg) {
    float parentRot = 0.0f;
    for (Transform* p = parent(); p; p = p->parent()) parentRot += p->_localRotation;
    // With parents turned by 30 and 15 degrees, a world angle of 100 is stored as 55.
    _localRotation = worldDeg - parentRot;
}

Vec2 Transform::lossyScale() const {
    Vec2 s = _localScale;
    for (Transform* p = parent(); p; p = p->parent()) s = {s.x * p->_localScale.x, s.y * p->_localScale.y};
    return s;
}

}  // namespace eng
