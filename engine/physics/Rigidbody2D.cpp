#include "engine/physics/Rigidbody2D.h"

#include <box2d/box2d.h>

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng {

namespace {
bool Live(const Rigidbody2D& rb) {
    return rb.enabled() && rb.gameObject()->activeInHierarchy();
}
}  // namespace

Rigidbody2D::~Rigidbody2D() {
    if (_registered) PhysicsWorld::Get().Unregister(this);
}

void Rigidbody2D::OnAttach() {
    PhysicsWorld::Get().Register(this);
    _wasLive = false;
}

void Rigidbody2D::OnDetach() {
    if (_registered) PhysicsWorld::Get().Unregister(this);
}

void Rigidbody2D::OnActivityChanged() {
    const bool live = Live(*this);
    if (_wasLive && !live) {
        // Leaving the simulation drops all motion, as if the body were made anew on return.
        SetVelocity({});
        SetAngularVelocity(0.0f);
        _pendingForce = _pendingImpulse = {};
        _pendingTorque = _pendingAngularImpulse = 0.0f;
    }
    _wasLive = live;
}

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
    if (_type == type) return;
    _type = type;
    _propsDirty = true;
}

void Rigidbody2D::SetGravityScale(float scale) {
    _gravityScale = scale;
    _propsDirty = true;
}

void Rigidbody2D::SetMass(float kg) {
    _mass = std::max(kg, 1e-4f);
    _massDirty = true;
}

float Rigidbody2D::inertia() const {
    if (_inertiaOverride > 0.0f) return _inertiaOverride;
    if (!_body || _massDirty || _body->GetType() != b2_dynamicBody) return 0.0f;
    const b2Vec2 c = _body->GetLocalCenter();
    return _body->GetInertia() - _body->GetMass() * b2Dot(c, c);
}

void Rigidbody2D::SetInertia(float inertia) {
    _inertiaOverride = std::max(inertia, 0.0f);
    _massDirty = true;
}

void Rigidbody2D::SetLinearDrag(float drag) {
    _linearDrag = std::max(drag, 0.0f);
    _propsDirty = true;
}

void Rigidbody2D::SetAngularDrag(float drag) {
    _angularDrag = std::max(drag, 0.0f);
    _propsDirty = true;
}

void Rigidbody2D::SetFreezeRotation(bool freeze) {
    if (_freezeRotation == freeze) return;
    _freezeRotation = freeze;
    _propsDirty = true;
}

Vec2 Rigidbody2D::velocity() const {
    if (!_body) return _startVelocity;
    const b2Vec2& v = _body->GetLinearVelocity();
    return {v.x, v.y};
}

void Rigidbody2D::SetVelocity(Vec2 v) {
    if (!_body) {
        _startVelocity = v;
        return;
    }
    if (_body->GetType() != b2_staticBody) _body->SetLinearVelocity({v.x, v.y});
}

float Rigidbody2D::angularVelocity() const {
    return (_body ? _body->GetAngularVelocity() : _startAngularVelocity) * kRad2Deg;
}

void Rigidbody2D::SetAngularVelocity(float degPerSecond) {
    const float w = degPerSecond * kDeg2Rad;
    if (!_body) {
        _startAngularVelocity = w;
        return;
    }
    if (_body->GetType() != b2_staticBody) _body->SetAngularVelocity(w);
}

Vec2 Rigidbody2D::position() const {
    if (!_body) return transform().position();
    const b2Vec2& p = _body->GetPosition();
    return {p.x, p.y};
}

float Rigidbody2D::rotation() const {
    return _body ? _body->GetAngle() * kRad2Deg : transform().rotation();
}

bool Rigidbody2D::isSimulated() const {
    return _registered && Live(*this) && !IsDestroying();
}

void Rigidbody2D::AddForce(Vec2 force, ForceMode2D mode) {
    if (!isSimulated() || _type != RigidbodyType2D::Dynamic) return;
    if (mode == ForceMode2D::Force) {
        _pendingForce += force;
        return;
    }
    // An impulse shows in the velocity at once when it can; otherwise at the next sync, once
    // the body and its mass are up to date.
    if (_body && _body->IsEnabled() && _body->GetType() == b2_dynamicBody && !_massDirty &&
        !PhysicsWorld::Get().IsLocked())
        _body->ApplyLinearImpulseToCenter({force.x, force.y}, true);
    else
        _pendingImpulse += force;
}

void Rigidbody2D::AddTorque(float torque, ForceMode2D mode) {
    if (!isSimulated() || _type != RigidbodyType2D::Dynamic) return;
    if (mode == ForceMode2D::Force) {
        _pendingTorque += torque;
        return;
    }
    if (_body && _body->IsEnabled() && _body->GetType() == b2_dynamicBody && !_massDirty &&
        !PhysicsWorld::Get().IsLocked())
        _body->ApplyAngularImpulse(torque, true);
    else
        _pendingAngularImpulse += torque;
}

}  // namespace eng
