/*
 * Keeps the settings a script gives a body (type, gravity scale, mass, inertia override, drags,
 * rotation lock) and passes everything else to the PhysicsWorld singleton. Setters store a value
 * first and then notify the world, which gets only a reference to this component. Velocity, pose
 * and forces are not stored here: they are read from and written to the world on each call.
 * Attaching registers the component and detaching unregisters it.
 */
#include "engine/physics/Rigidbody2D.h"

#include <algorithm>

#include "engine/physics/PhysicsWorld.h"

namespace eng {

Rigidbody2D::~Rigidbody2D() {
    // After a detach this is a second Unregister, which the world ignores because it no longer
    // knows the component.
    if (PhysicsWorld::Exists()) PhysicsWorld::Get().Unregister(*this);
}

void Rigidbody2D::OnAttach() {
    PhysicsWorld::Get().Register(*this);
}

void Rigidbody2D::OnDetach() {
    PhysicsWorld::Get().Unregister(*this);
}

void Rigidbody2D::OnActivityChanged() {
    PhysicsWorld::Get().ActivityChanged(*this);
}

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
    if (_type == type) return;
    _type = type;
    PhysicsWorld::Get().BodySettingsChanged(*this);
}

void Rigidbody2D::SetGravityScale(float scale) {
    _gravityScale = scale;
    PhysicsWorld::Get().BodySettingsChanged(*this);
}

void Rigidbody2D::SetMass(float kg) {
    // The floor keeps the mass above zero for divisions by it: SetMass(0) stores 0.0001.
    _mass = std::max(kg, 1e-4f);
    PhysicsWorld::Get().BodyMassChanged(*this);
}

float Rigidbody2D::inertia() const {
    if (_inertiaOverride > 0.0f) return _inertiaOverride;
    return PhysicsWorld::Get().Inertia(*this);
}

void Rigidbody2D::SetInertia(float inertia) {
    // A negative value ends up as 0, so SetInertia(-2) also returns to automatic inertia.
    _inertiaOverride = std::max(inertia, 0.0f);
    PhysicsWorld::Get().BodyMassChanged(*this);
}

void Rigidbody2D::SetLinearDrag(float drag) {
    _linearDrag = std::max(drag, 0.0f);
    PhysicsWorld::Get().BodySettingsChanged(*this);
}

void Rigidbody2D::SetAngularDrag(float drag) {
    _angularDrag = std::max(drag, 0.0f);
    PhysicsWorld::Get().BodySettingsChanged(*this);
}

void Rigidbody2D::SetFreezeRotation(bool freeze) {
    if (_freezeRotation == freeze) return;
    _freezeRotation = freeze;
    PhysicsWorld::Get().BodySettingsChanged(*this);
}

Vec2 Rigidbody2D::velocity() const {
    return PhysicsWorld::Get().Velocity(*this);
}

void Rigidbody2D::SetVelocity(Vec2 v) {
    PhysicsWorld::Get().SetVelocity(*this, v);
}

float Rigidbody2D::angularVelocity() const {
    return PhysicsWorld::Get().AngularVelocity(*this);
}

void Rigidbody2D::SetAngularVelocity(float degPerSecond) {
    PhysicsWorld::Get().SetAngularVelocity(*this, degPerSecond);
}

Vec2 Rigidbody2D::position() const {
    return PhysicsWorld::Get().Position(*this);
}

float Rigidbody2D::rotation() const {
    return PhysicsWorld::Get().Rotation(*this);
}

bool Rigidbody2D::isSimulated() const {
    return PhysicsWorld::Get().IsSimulated(*this);
}

void Rigidbody2D::AddForce(Vec2 force, ForceMode2D mode) {
    // The force is dropped, not queued, when the body is not simulated or not dynamic.
    if (!isSimulated() || _type != RigidbodyType2D::Dynamic) return;
    PhysicsWorld::Get().AddForce(*this, force, mode);
}

void Rigidbody2D::AddTorque(float torque, ForceMode2D mode) {
    if (!isSimulated() || _type != RigidbodyType2D::Dynamic) return;
    PhysicsWorld::Get().AddTorque(*this, torque, mode);
}

}  // namespace eng
