#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace eng {

using physics_detail::FromB2;
using physics_detail::IsLive;
using physics_detail::ToB2;

namespace {

// Half extents below this give no shape: Box2D cannot make a polygon without area.
constexpr float kMinHalfExtent = 0.0025f;

b2BodyType ToB2(RigidbodyType2D t) {
    switch (t) {
        case RigidbodyType2D::Kinematic:
            return b2_kinematicBody;
        case RigidbodyType2D::Static:
            return b2_staticBody;
        default:
            return b2_dynamicBody;
    }
}

int ClampLayer(int layer) {
    return std::clamp(layer, 0, 31);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Sync: our components -> Box2D

void PhysicsWorld::SyncTransforms() {
    Sync(false);
}

void PhysicsWorld::Sync(bool beforeStep) {
    if (IsLocked()) return;
    FlushDoomed();
    _maxDepth = 0;
    _writeBack.clear();
    const uint64_t marks = World::Get().destroyMarks();
    if (marks != _seenDestroyMarks) {
        for (BodyState* s : _bodies) s->destroying = s->rb->IsDestroying();
        _seenDestroyMarks = marks;
    }
    for (size_t i = 0; i < _bodies.size(); ++i) SyncBody(*_bodies[i]);
    for (size_t i = 0; i < _colliders.size(); ++i) SyncCollider(*_colliders[i]);
    // A body's mass matters only to its own forces: one pass does both.
    for (size_t i = 0; i < _bodies.size(); ++i) {
        BodyState& s = *_bodies[i];
        if (s.body && s.massDirty) ApplyMass(s);
        ApplyQueuedForces(s, beforeStep);
    }
}

void PhysicsWorld::ApplyQueuedForces(BodyState& s, bool beforeStep) {
    // Impulses wait only for the body to exist; forces wait for the step they act in.
    b2Body* b = s.body;
    if (!b || !s.live || b->GetType() != b2_dynamicBody) {
        s.pendingForce = {};
        s.pendingTorque = 0.0f;
        s.pendingImpulse = {};
        s.pendingAngularImpulse = 0.0f;
        return;
    }
    if (s.pendingImpulse != Vec2{}) b->ApplyLinearImpulseToCenter(ToB2(s.pendingImpulse), true);
    if (s.pendingAngularImpulse != 0.0f) b->ApplyAngularImpulse(s.pendingAngularImpulse, true);
    s.pendingImpulse = {};
    s.pendingAngularImpulse = 0.0f;
    if (!beforeStep) return;
    if (s.pendingForce != Vec2{}) b->ApplyForceToCenter(ToB2(s.pendingForce), true);
    if (s.pendingTorque != 0.0f) b->ApplyTorque(s.pendingTorque, true);
    s.pendingForce = {};
    s.pendingTorque = 0.0f;
}

void PhysicsWorld::SyncBody(BodyState& s) {
    // From what the component reported, not from its object: pooled objects wait switched off
    // in great numbers, and reaching each one's flags every step costs more than the rest.
    const bool live = s.wasLive && !s.destroying;
    // Nothing runs game code until the step is over: the forces and the write-back after it
    // take this answer instead of asking again.
    s.live = live;
    // A disabled body needs no pose, and its depth only matters once it is live again.
    if (s.body && !live) {
        if (s.settingsDirty) ApplySettings(s);
        if (s.enabled) s.body->SetEnabled(false);
        s.enabled = false;
        return;
    }
    GameObject* go = s.rb->gameObject();
    const Transform& t = go->transform();
    const Vec2 pos = t.position();
    const float rot = t.rotation();
    int depth = 0;
    for (GameObject* p = go->parent(); p; p = p->parent()) ++depth;
    s.depth = depth;
    _maxDepth = std::max(_maxDepth, depth);

    if (!s.body) {
        CreateBody(s, pos, rot, live);
    } else {
        b2Body* b = s.body;
        if (s.settingsDirty) ApplySettings(s);
        if (pos != s.lastPos || rot != s.lastRot) {
            b->SetTransform(ToB2(pos), rot * kDeg2Rad);
            s.lastPos = pos;
            s.lastRot = rot;
        }
        if (!s.enabled) b->SetEnabled(true);
        s.enabled = true;
    }
    // Live (so enabled in Box2D) and moving: its pose comes back after the step.
    if (s.body->GetType() != b2_staticBody) _writeBack.push_back(&s);
}

void PhysicsWorld::CreateBody(BodyState& s, Vec2 pos, float rot, bool live) {
    const Rigidbody2D& rb = *s.rb;
    b2BodyDef def;
    def.type = ToB2(rb.bodyType());
    def.position = ToB2(pos);
    def.angle = rot * kDeg2Rad;
    if (rb.bodyType() != RigidbodyType2D::Static) {
        def.linearVelocity = ToB2(s.startVelocity);
        def.angularVelocity = s.startAngularVelocity;
    }
    def.linearDamping = rb.linearDrag();
    def.angularDamping = rb.angularDrag();
    def.gravityScale = rb.gravityScale();
    def.fixedRotation = rb.freezeRotation();
    def.allowSleep = false;
    def.awake = true;
    def.enabled = live;
    def.userData.pointer = reinterpret_cast<uintptr_t>(&s);
    s.body = _impl->world->CreateBody(&def);
    s.enabled = live;
    s.startVelocity = {};
    s.startAngularVelocity = 0.0f;
    s.lastPos = pos;
    s.lastRot = rot;
    s.massDirty = true;
    s.settingsDirty = false;
}

void PhysicsWorld::ApplySettings(BodyState& s) {
    const Rigidbody2D& rb = *s.rb;
    b2Body* b = s.body;
    s.settingsDirty = false;
    if (b->GetType() != ToB2(rb.bodyType())) b->SetType(ToB2(rb.bodyType()));
    b->SetGravityScale(rb.gravityScale());
    b->SetLinearDamping(rb.linearDrag());
    b->SetAngularDamping(rb.angularDrag());
    if (b->IsFixedRotation() != rb.freezeRotation()) b->SetFixedRotation(rb.freezeRotation());
    s.massDirty = true;  // type and rotation changes reset Box2D's mass data
}

void PhysicsWorld::SyncCollider(ColliderState& s) {
    const Collider2D& c = *s.collider;
    const bool live = IsLive(c);
    if (live && !s.wasLive) s.enableSerial = NextEnableSerial();
    s.wasLive = live;
    if (!live) {
        if (s.fixture || s.ownBody) RemoveFixture(s);
        return;
    }

    Rigidbody2D* host = c.attachedRigidbody();
    b2Body* hostBody = host ? StateOf(*host)->body : nullptr;
    const BoxShape shape = ShapeOf(c, host ? host->gameObject() : c.gameObject());
    const bool hasArea = shape.half.x >= kMinHalfExtent && shape.half.y >= kMinHalfExtent;
    const bool hostChanged =
        (s.fixture || s.ownBody) && (s.hostRb != host || (host && s.hostBody != hostBody));
    if (hostChanged || !hasArea) RemoveFixture(s);
    if (!hasArea) return;

    b2Body* target = host ? hostBody : OwnBody(s);
    if (!target) return;
    if (!s.fixture)
        CreateFixture(s, target, host, shape);
    else
        UpdateFixture(s, target, host, shape);
}

PhysicsWorld::BoxShape PhysicsWorld::ShapeOf(const Collider2D& c, const GameObject* hostObject) const {
    // The box in the host body's frame, from local values only, so that a moving body never
    // looks like a changed shape.
    BoxShape shape;
    Vec2 center = c.offset();
    Vec2 chainScale{1.0f, 1.0f};
    for (const GameObject* g = c.gameObject(); g != hostObject; g = g->parent()) {
        const Transform& tr = g->transform();
        const Vec2 ls = tr.localScale();
        center = Rotate({center.x * ls.x, center.y * ls.y}, tr.localRotation()) + tr.localPosition();
        shape.angle += tr.localRotation();
        chainScale = {chainScale.x * ls.x, chainScale.y * ls.y};
    }
    const Vec2 hs = hostObject->transform().lossyScale();
    shape.center = {center.x * hs.x, center.y * hs.y};
    const Vec2 local = c.LocalHalfExtents();
    shape.half = {std::fabs(local.x * chainScale.x * hs.x), std::fabs(local.y * chainScale.y * hs.y)};
    shape.layer = ClampLayer(c.gameObject()->layer);
    return shape;
}

b2Body* PhysicsWorld::OwnBody(ColliderState& s) {
    const Transform& t = s.collider->gameObject()->transform();
    const Vec2 pos = t.position();
    const float rot = t.rotation();
    if (!s.ownBody) {
        b2BodyDef def;
        def.type = b2_staticBody;
        def.position = ToB2(pos);
        def.angle = rot * kDeg2Rad;
        s.ownBody = _impl->world->CreateBody(&def);
        s.lastPos = pos;
        s.lastRot = rot;
    } else if (pos != s.lastPos || rot != s.lastRot) {
        s.ownBody->SetTransform(ToB2(pos), rot * kDeg2Rad);
        s.lastPos = pos;
        s.lastRot = rot;
    }
    return s.ownBody;
}

void PhysicsWorld::CreateFixture(ColliderState& s, b2Body* target, Rigidbody2D* host, const BoxShape& shape) {
    const Collider2D& c = *s.collider;
    b2PolygonShape poly;
    poly.SetAsBox(shape.half.x, shape.half.y, ToB2(shape.center), shape.angle * kDeg2Rad);
    b2FixtureDef fd;
    fd.shape = &poly;
    fd.density = 0.0f;  // mass is ours to set (ApplyMass)
    fd.friction = c.friction();
    fd.restitution = c.bounciness();
    fd.isSensor = c.isTrigger();
    fd.userData.pointer = reinterpret_cast<uintptr_t>(&s);
    s.builtLayer = shape.layer;
    s.fixture = target->CreateFixture(&fd);
    s.hostBody = target;
    s.hostRb = host;
    s.builtCenter = shape.center;
    s.builtAngle = shape.angle;
    s.builtHalf = shape.half;
    s.builtTrigger = c.isTrigger();
    s.builtFriction = c.friction();
    s.builtBounciness = c.bounciness();
    if (host) BodyMassChanged(*host);
}

void PhysicsWorld::UpdateFixture(ColliderState& s, b2Body* target, Rigidbody2D* host, const BoxShape& shape) {
    const Collider2D& c = *s.collider;
    // Reshaping in place keeps the fixture's contacts: a box that grows while resting on the
    // floor or sitting in a trigger does not "enter" again.
    if (shape.center != s.builtCenter || shape.angle != s.builtAngle || shape.half != s.builtHalf) {
        auto* poly = static_cast<b2PolygonShape*>(s.fixture->GetShape());
        poly->SetAsBox(shape.half.x, shape.half.y, ToB2(shape.center), shape.angle * kDeg2Rad);
        target->SetTransform(target->GetPosition(), target->GetAngle());  // refreshes the broad phase
        s.builtCenter = shape.center;
        s.builtAngle = shape.angle;
        s.builtHalf = shape.half;
        if (host) BodyMassChanged(*host);
    }
    if (c.isTrigger() != s.builtTrigger) {
        s.fixture->SetSensor(c.isTrigger());
        s.builtTrigger = c.isTrigger();
    }
    if (c.friction() != s.builtFriction) {
        s.fixture->SetFriction(c.friction());
        s.builtFriction = c.friction();
    }
    if (c.bounciness() != s.builtBounciness) {
        s.fixture->SetRestitution(c.bounciness());
        s.builtBounciness = c.bounciness();
    }
    if (shape.layer != s.builtLayer) {
        s.builtLayer = shape.layer;
        s.fixture->Refilter();
    }
}

void PhysicsWorld::ApplyMass(BodyState& s) {
    s.massDirty = false;
    b2Body* b = s.body;
    if (b->GetType() != b2_dynamicBody) return;
    float area = 0.0f;
    b2Vec2 center(0.0f, 0.0f);
    float inertiaAtOrigin = 0.0f;  // at unit density
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
        b2MassData md;
        f->GetShape()->ComputeMass(&md, 1.0f);
        area += md.mass;
        center += md.mass * md.center;
        inertiaAtOrigin += md.I;
    }
    const float m = s.rb->mass();
    float inertia = 0.0f;
    if (area > 0.0f) {
        center *= 1.0f / area;
        inertia = inertiaAtOrigin * (m / area) - m * b2Dot(center, center);
    } else {
        center.SetZero();
        inertia = m / 6.0f;  // a 1 x 1 box
    }
    if (s.rb->inertiaOverride() > 0.0f) inertia = s.rb->inertiaOverride();
    b2MassData out;
    out.mass = m;
    out.center = center;
    out.I = inertia + m * b2Dot(center, center);
    b->SetMassData(&out);
}

}  // namespace eng
