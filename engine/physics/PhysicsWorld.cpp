/*
 * Keeps the records that tie components to their Box2D bodies and fixtures, along with the world's
 * creation, reset and layer rules. Registering puts a record in a map, its address in the
 * component and the same address in an ordered vector, so later lookups are one pointer read.
 * Setting and mass reports only mark the record dirty. Removal goes through DestroyBody and
 * RemoveFixture, which destroy at once when Box2D is idle and otherwise queue the object for
 * FlushDoomed. Queued fixtures have their user data zeroed, so the filter rejects them from then
 * on.
 */
#include "engine/physics/PhysicsWorld.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cstddef>

#include "engine/core/Log.h"
#include "engine/physics/Box2DHooks.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace eng {

using physics_detail::FromB2;
using physics_detail::IsLive;
using physics_detail::ToB2;

namespace {

// Room set aside up front, not a limit: the containers still grow past it.
constexpr size_t kReserve = 256;

// Plain data, so it still reads false after the world's destructor ran at process exit.
bool g_worldExists = false;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Life

PhysicsWorld& PhysicsWorld::Get() {
    static PhysicsWorld instance;
    return instance;
}

bool PhysicsWorld::Exists() {
    return g_worldExists;
}

PhysicsWorld& PhysicsWorld::Install() {
    PhysicsWorld& pw = Get();
    World& w = World::Get();
    const auto& systems = w.systems();
    // A repeated Install on the same World must not add the system a second time.
    if (std::find(systems.begin(), systems.end(), &pw) == systems.end()) w.AddSystem(&pw);
    pw.ResetRun();
    return pw;
}

PhysicsWorld::PhysicsWorld() : _impl(std::make_unique<Impl>(this)) {
    // Box2D's timer and allocator are ours only if the hooks are linked in.
    [[maybe_unused]] const bool hooked = box2d_hooks::Linked();
    _bodyIndex.reserve(kReserve);
    _colliderIndex.reserve(kReserve);
    _bodies.reserve(kReserve);
    _colliders.reserve(kReserve);
    _writeBack.reserve(kReserve);
    _events.reserve(kReserve);
    _doomedBodies.reserve(64);
    _doomedFixtures.reserve(64);
    RecreateWorld();
    g_worldExists = true;
}

PhysicsWorld::~PhysicsWorld() {
    g_worldExists = false;
}

// Replacing the world frees every body and fixture of the old one, so no record may still point at
// any. The filter and listener are handed over as raw pointers and have to be set again on each
// new world.
void PhysicsWorld::RecreateWorld() {
    _impl->world = std::make_unique<b2World>(ToB2(_gravity));
    b2World& w = *_impl->world;
    w.SetContactFilter(&_impl->filter);
    w.SetContactListener(&_impl->listener);
    // No sleeping: a teleported or re-enabled body must always see its contacts, and a few
    // dozen awake bodies cost nothing.
    w.SetAllowSleeping(false);
    // Box2D drops applied forces at the end of each step, which is what limits a force to a single
    // step.
    w.SetAutoClearForces(true);
}

// With no components registered the Box2D world is replaced; otherwise the survivors keep their
// bodies and only the settings go back to defaults.
void PhysicsWorld::ResetRun() {
    _accumulator = 0.0;
    _stepCount = 0;
    _events.clear();
    std::fill(std::begin(_ignoreMask), std::end(_ignoreMask), 0u);
    _gravity = {0.0f, -9.81f};
    _queriesHitTriggers = false;
    if (_bodies.empty() && _colliders.empty()) {
        // The queued pointers belong to the old world and would dangle once it is replaced.
        FlushDoomed();
        // Restarts only when no collider is left, since survivors' serials are compared with new
        // ones.
        _enableSerialCounter = 0;
        RecreateWorld();
        return;
    }
    _impl->world->SetGravity(ToB2(_gravity));
    // Box2D remembers the filter's verdict on existing contacts; Refilter makes it ask again now
    // that the masks are clear.
    for (ColliderState* c : _colliders)
        if (c->fixture) c->fixture->Refilter();
}

int PhysicsWorld::bodyCount() const {
    return _impl->world->GetBodyCount();
}

bool PhysicsWorld::IsLocked() const {
    return _impl->world->IsLocked();
}

// ---------------------------------------------------------------------------------------------
// Registry

PhysicsWorld::BodyState* PhysicsWorld::StateOf(const Rigidbody2D& rb) {
    return static_cast<BodyState*>(rb._state);
}

const PhysicsWorld::BodyState* PhysicsWorld::StateOf(const Rigidbody2D& rb) const {
    return static_cast<const BodyState*>(rb._state);
}

PhysicsWorld::ColliderState* PhysicsWorld::StateOf(const Collider2D& c) {
    return static_cast<ColliderState*>(c._state);
}

const PhysicsWorld::ColliderState* PhysicsWorld::StateOf(const Collider2D& c) const {
    return static_cast<const ColliderState*>(c._state);
}

// Null for an unregistered collider, one without a fixture yet, and one on its own static body.
Rigidbody2D* PhysicsWorld::HostOf(const Collider2D& c) const {
    const ColliderState* s = StateOf(c);
    return s ? s->hostRb : nullptr;
}

void PhysicsWorld::Register(Rigidbody2D& rb) {
    auto [it, added] = _bodyIndex.try_emplace(&rb);
    if (!added) return;
    it->second.rb = &rb;
    rb._state = &it->second;
    _bodies.push_back(&it->second);
}

// Goes from the outside in: riding colliders let go first, then the body, then the lists, and the
// map entry last because s refers to it.
void PhysicsWorld::Unregister(Rigidbody2D& rb) {
    auto it = _bodyIndex.find(&rb);
    if (it == _bodyIndex.end()) return;
    BodyState& s = it->second;
    // Colliders riding on it lose their fixtures with the body; the next sync finds them a
    // new host.
    for (ColliderState* c : _colliders) {
        if (c->hostRb != &rb) continue;
        if (c->fixture) c->fixture->GetUserData().pointer = 0;
        c->fixture = nullptr;
        c->hostBody = nullptr;
        c->hostRb = nullptr;
    }
    if (s.body) {
        s.body->GetUserData().pointer = 0;
        DestroyBody(s.body);
        s.body = nullptr;
    }
    // Relies on each map record being listed exactly once, and erasing keeps the others in
    // registration order. _writeBack may not hold the record, hence the tolerant remove there.
    _bodies.erase(std::find(_bodies.begin(), _bodies.end(), &s));
    _writeBack.erase(std::remove(_writeBack.begin(), _writeBack.end(), &s), _writeBack.end());
    rb._state = nullptr;
    _bodyIndex.erase(it);
}

void PhysicsWorld::ActivityChanged(Rigidbody2D& rb) {
    BodyState* s = StateOf(rb);
    if (!s) return;
    const bool live = rb.enabled() && rb.gameObject()->activeInHierarchy();
    if (s->wasLive && !live) {
        // Leaving the simulation drops all motion, as if the body were made anew on return.
        SetVelocity(rb, {});
        SetAngularVelocity(rb, 0.0f);
        s->pendingForce = s->pendingImpulse = {};
        s->pendingTorque = s->pendingAngularImpulse = 0.0f;
    }
    s->wasLive = live;
}

void PhysicsWorld::BodySettingsChanged(const Rigidbody2D& rb) {
    if (BodyState* s = StateOf(rb)) s->settingsDirty = true;
}

void PhysicsWorld::BodyMassChanged(const Rigidbody2D& rb) {
    if (BodyState* s = StateOf(rb)) s->massDirty = true;
}

void PhysicsWorld::Register(Collider2D& c) {
    auto [it, added] = _colliderIndex.try_emplace(&c);
    if (!added) return;
    it->second.collider = &c;
    c._state = &it->second;
    _colliders.push_back(&it->second);
}

void PhysicsWorld::Unregister(Collider2D& c) {
    auto it = _colliderIndex.find(&c);
    if (it == _colliderIndex.end()) return;
    RemoveFixture(it->second);
    _colliders.erase(std::find(_colliders.begin(), _colliders.end(), &it->second));
    c._state = nullptr;
    _colliderIndex.erase(it);
}

void PhysicsWorld::ActivityChanged(Collider2D& c) {
    ColliderState* s = StateOf(c);
    if (!s) return;
    const bool live = IsLive(c);
    // Only the change from off to on takes a new serial. If A and B get 1 and 2, switching A off
    // and on gives it 3, so A now wins ties against B.
    if (live && !s->wasLive) s->enableSerial = NextEnableSerial();
    s->wasLive = live;
}

// Box2D cannot destroy anything while locked. The body then lives on until the flush, but its
// fixtures no longer lead to records that may be erased before that.
void PhysicsWorld::DestroyBody(b2Body* body) {
    if (IsLocked()) {
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) f->GetUserData().pointer = 0;
        _doomedBodies.push_back(body);
        return;
    }
    _impl->world->DestroyBody(body);
}

// A collider on its own static body takes that whole body down; one on a Rigidbody2D's body
// removes just its fixture. Without either, the pointers are simply cleared, so calling this twice
// does no harm.
void PhysicsWorld::RemoveFixture(ColliderState& s) {
    if (s.ownBody) {
        DestroyBody(s.ownBody);  // takes the fixture with it
    } else if (s.fixture && s.hostBody) {
        if (IsLocked()) {
            s.fixture->GetUserData().pointer = 0;
            _doomedFixtures.push_back(s.fixture);
        } else {
            s.hostBody->DestroyFixture(s.fixture);
        }
        // Automatic inertia follows from the colliders on the body, so losing one means working it
        // out again.
        if (s.hostRb) BodyMassChanged(*s.hostRb);
    }
    s.fixture = nullptr;
    s.hostBody = nullptr;
    s.ownBody = nullptr;
    s.hostRb = nullptr;
}

void PhysicsWorld::FlushDoomed() {
    if (IsLocked()) return;
    // Fixtures go before bodies: destroying a body frees its fixtures, and a queued one among them
    // would be a dangling pointer here.
    for (b2Fixture* f : _doomedFixtures) f->GetBody()->DestroyFixture(f);
    _doomedFixtures.clear();
    for (b2Body* b : _doomedBodies) _impl->world->DestroyBody(b);
    _doomedBodies.clear();
}

// ---------------------------------------------------------------------------------------------
// Settings

void PhysicsWorld::SetGravity(Vec2 g) {
    _gravity = g;
    _impl->world->SetGravity(ToB2(g));
}

// The rule is stored both ways so lookup order doesn't matter. Ignoring 3 and 5 sets bit 5 (value
// 32) in _ignoreMask[3] and bit 3 (value 8) in _ignoreMask[5]. Layers outside 0..31 change
// nothing, as they would overrun the array and the shift.
void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        Log::Error("IgnoreLayerCollision: layers must be 0..31 (got %d, %d)", a, b);
        return;
    }
    if (ignore) {
        _ignoreMask[a] |= 1u << b;
        _ignoreMask[b] |= 1u << a;
    } else {
        _ignoreMask[a] &= ~(1u << b);
        _ignoreMask[b] &= ~(1u << a);
    }
    for (ColliderState* c : _colliders)
        if (c->fixture) c->fixture->Refilter();
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    // A layer out of range counts as not ignored, so LayersCollide answers true for it.
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (_ignoreMask[a] >> b) & 1u;
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
    return !GetIgnoreLayerCollision(a, b);
}

// Compares the layers the fixtures were built with, so an object's new layer counts only once its
// fixture has been brought up to date. A fixture without a record collides with nothing.
bool PhysicsWorld::ShouldCollide(const b2Fixture* a, const b2Fixture* b) const {
    const ColliderState* ca = Impl::FixtureState(a);
    const ColliderState* cb = Impl::FixtureState(b);
    if (!ca || !cb) return false;
    return LayersCollide(ca->builtLayer, cb->builtLayer);
}

}  // namespace eng
