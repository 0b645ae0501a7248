/*
 * Answers motion accessors and point and ray queries out of Box2D's state. The accessors look up a
 * body's record: before a sync has made the Box2D body, velocities are kept there as start values
 * for it, and afterwards they go straight to the body. Forces, and impulses that cannot act yet,
 * queue in the same record until a sync applies them. Queries sync first, so changes made since
 * the last step count, then let a Box2D callback gather the fixtures.
 */
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace eng {

using physics_detail::FromB2;
using physics_detail::IsLive;
using physics_detail::ToB2;

namespace {

// Rays asked to go on forever stop here; the world is a few units across.
constexpr float kMaxRayLength = 1.0e5f;

}  // namespace

// ---------------------------------------------------------------------------------------------
// A body's motion, for the component's accessors

bool PhysicsWorld::IsSimulated(const Rigidbody2D& rb) const {
    return IsRegistered(rb) && IsLive(rb);
}

Vec2 PhysicsWorld::Velocity(const Rigidbody2D& rb) const {
    const BodyState* s = StateOf(rb);
    if (!s) return {};
    if (!s->body) return s->startVelocity;
    return FromB2(s->body->GetLinearVelocity());
}

void PhysicsWorld::SetVelocity(const Rigidbody2D& rb, Vec2 v) {
    BodyState* s = StateOf(rb);
    if (!s) return;
    if (!s->body) {
        s->startVelocity = v;
        return;
    }
    if (s->body->GetType() != b2_staticBody) s->body->SetLinearVelocity(ToB2(v));
}

// The start value is kept in radians like Box2D's own, so one conversion serves both: 180 degrees
// per second is stored as about 3.14.
float PhysicsWorld::AngularVelocity(const Rigidbody2D& rb) const {
    const BodyState* s = StateOf(rb);
    if (!s) return 0.0f;
    return (s->body ? s->body->GetAngularVelocity() : s->startAngularVelocity) * kRad2Deg;
}

void PhysicsWorld::SetAngularVelocity(const Rigidbody2D& rb, float degPerSecond) {
    BodyState* s = StateOf(rb);
    if (!s) return;
    const float w = degPerSecond * kDeg2Rad;
    if (!s->body) {
        s->startAngularVelocity = w;
        return;
    }
    if (s->body->GetType() != b2_staticBody) s->body->SetAngularVelocity(w);
}

// With a body this is the pose of the last sync or step, so a transform moved since then shows
// only after the next sync.
Vec2 PhysicsWorld::Position(const Rigidbody2D& rb) const {
    const BodyState* s = StateOf(rb);
    if (!s || !s->body) return rb.transform().position();
    return FromB2(s->body->GetPosition());
}

float PhysicsWorld::Rotation(const Rigidbody2D& rb) const {
    const BodyState* s = StateOf(rb);
    if (!s || !s->body) return rb.transform().rotation();
    return s->body->GetAngle() * kRad2Deg;
}

// Box2D gives inertia about the body's origin, so the parallel axis term is taken off to get it
// about the centre of mass. With mass 2, centre (3, 0) and 19 about the origin, the result is 19 -
// 2 * 9 = 1. It is 0 while the mass waits to be recomputed.
float PhysicsWorld::Inertia(const Rigidbody2D& rb) const {
    const BodyState* s = StateOf(rb);
    if (!s || !s->body || s->massDirty || s->body->GetType() != b2_dynamicBody) return 0.0f;
    const b2Vec2 c = s->body->GetLocalCenter();
    return s->body->GetInertia() - s->body->GetMass() * b2Dot(c, c);
}

void PhysicsWorld::AddForce(const Rigidbody2D& rb, Vec2 force, ForceMode2D mode) {
    BodyState* s = StateOf(rb);
    if (!s) return;
    if (mode == ForceMode2D::Force) {
        // Forces add up here until the sync before a step; a sync made for a query leaves them
        // queued.
        s->pendingForce += force;
        return;
    }
    // An impulse shows in the velocity at once when it can; otherwise at the next sync, once
    // the body and its mass are up to date.
    b2Body* b = s->body;
    if (b && b->IsEnabled() && b->GetType() == b2_dynamicBody && !s->massDirty && !IsLocked())
        b->ApplyLinearImpulseToCenter(ToB2(force), true);
    else
        s->pendingImpulse += force;
}

void PhysicsWorld::AddTorque(const Rigidbody2D& rb, float torque, ForceMode2D mode) {
    BodyState* s = StateOf(rb);
    if (!s) return;
    if (mode == ForceMode2D::Force) {
        s->pendingTorque += torque;
        return;
    }
    b2Body* b = s->body;
    // The change in spin depends on the inertia, so with a dirty mass the impulse has to wait for
    // ApplyMass.
    if (b && b->IsEnabled() && b->GetType() == b2_dynamicBody && !s->massDirty && !IsLocked())
        b->ApplyAngularImpulse(torque, true);
    else
        s->pendingAngularImpulse += torque;
}

bool PhysicsWorld::ColliderContains(const Collider2D& c, Vec2 worldPoint) {
    SyncTransforms();
    const ColliderState* s = StateOf(c);
    // A disabled body keeps its fixtures, and TestPoint would still find the point in them.
    if (!s || !s->fixture || !s->hostBody || !s->hostBody->IsEnabled()) return false;
    return s->fixture->TestPoint(ToB2(worldPoint));
}

uint64_t PhysicsWorld::EnableSerial(const Collider2D& c) const {
    const ColliderState* s = StateOf(c);
    return s ? s->enableSerial : 0;
}

// ---------------------------------------------------------------------------------------------
// Queries

bool PhysicsWorld::Queryable(const b2Fixture* f, uint32_t layerMask) const {
    const ColliderState* s = Impl::FixtureState(f);
    if (!s || !IsLive(*s->collider)) return false;
    if (f->IsSensor() && !_queriesHitTriggers) return false;
    // builtLayer was clamped to 0..31 when the fixture was synced, which keeps the shift defined.
    // Layer 3 passes a mask of 8 and fails a mask of 4.
    return (layerMask >> s->builtLayer) & 1u;
}

Collider2D* PhysicsWorld::OverlapPoint(Vec2 point, uint32_t layerMask) {
    SyncTransforms();
    const b2Vec2 p = ToB2(point);
    Impl::PointCallback cb(this, layerMask, p);
    b2AABB box;
    // The small box only picks candidates from the tree by their bounds; the callback gets the
    // exact point.
    box.lowerBound = p - b2Vec2(1e-4f, 1e-4f);
    box.upperBound = p + b2Vec2(1e-4f, 1e-4f);
    _impl->world->QueryAABB(&cb, box);
    return cb.best ? cb.best->collider : nullptr;
}

void PhysicsWorld::OverlapPointAll(Vec2 point, std::vector<Collider2D*>& out, uint32_t layerMask) {
    out.clear();
    SyncTransforms();
    const b2Vec2 p = ToB2(point);
    Impl::AllPointsCallback cb(this, layerMask, p, out);
    b2AABB box;
    box.lowerBound = p - b2Vec2(1e-4f, 1e-4f);
    box.upperBound = p + b2Vec2(1e-4f, 1e-4f);
    _impl->world->QueryAABB(&cb, box);
    // Box2D reports in tree order; the callers want a fixed one.
    std::sort(out.begin(), out.end(),
              [](const Collider2D* a, const Collider2D* b) { return a->enableSerial() < b->enableSerial(); });
}

// The OverlapPoint call also does the sync that the ray cast below relies on, so it must come
// first. It runs before the distance check, so even a zero distance hits a collider around the
// origin.
RaycastHit2D PhysicsWorld::Raycast(Vec2 origin, Vec2 direction, float distance, uint32_t layerMask) {
    RaycastHit2D hit;
    const Vec2 dir = direction.Normalized();
    // Box2D does not report a ray that starts inside a shape; that is a hit at distance 0.
    if (Collider2D* inside = OverlapPoint(origin, layerMask)) {
        hit.collider = inside;
        hit.rigidbody = HostOf(*inside);
        hit.gameObject = inside->bodyObject();
        hit.point = origin;
        hit.normal = -dir;
        return hit;
    }
    // Written as a negation so that a NaN distance is turned away too; Box2D asserts on a ray
    // without length.
    if (dir == Vec2{} || !(distance > 0.0f)) return hit;
    // An infinite length times a zero direction component would give NaN as the end point.
    const float length = std::min(distance, kMaxRayLength);
    Impl::RayCallback cb(this, layerMask);
    _impl->world->RayCast(&cb, ToB2(origin), ToB2(origin + dir * length));
    if (!cb.best) return hit;
    hit.collider = cb.best->collider;
    hit.rigidbody = cb.best->hostRb;
    hit.gameObject = cb.best->collider->bodyObject();
    hit.point = cb.bestPoint;
    hit.normal = cb.bestNormal;
    hit.fraction = cb.bestFraction;
    // The fraction is of the capped length, not of the distance asked for: on an endless ray,
    // 0.0001 means 10 units.
    hit.distance = cb.bestFraction * length;
    return hit;
}

}  // namespace eng
