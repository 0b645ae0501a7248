#include "engine/physics/PhysicsWorld.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"

namespace eng {

namespace {

constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
// Half extents below this give no shape: Box2D cannot make a polygon without area.
constexpr float kMinHalfExtent = 0.0025f;
// Rays asked to go on forever stop here; the world is a few units across.
constexpr float kMaxRayLength = 1.0e5f;
constexpr size_t kReserve = 256;

b2Vec2 ToB2(Vec2 v) {
    return {v.x, v.y};
}
Vec2 FromB2(const b2Vec2& v) {
    return {v.x, v.y};
}

Collider2D* ColliderOf(const b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

bool IsLive(const Component& c) {
    return c.enabled() && c.gameObject()->activeInHierarchy() && !c.IsDestroying();
}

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

struct PhysicsWorld::Impl {
    class Filter : public b2ContactFilter {
    public:
        explicit Filter(PhysicsWorld* o) : owner(o) {}
        bool ShouldCollide(b2Fixture* a, b2Fixture* b) override { return owner->ShouldCollide(a, b); }
        PhysicsWorld* owner;
    };
    // Only records: game code must not run while Box2D is stepping.
    class Listener : public b2ContactListener {
    public:
        explicit Listener(PhysicsWorld* o) : owner(o) {}
        void BeginContact(b2Contact* c) override { owner->CollectContact(c); }
        PhysicsWorld* owner;
    };
    // Nearest hit along a ray; equal distances go to the collider enabled last.
    class RayCallback : public b2RayCastCallback {
    public:
        RayCallback(const PhysicsWorld* o, uint32_t m) : owner(o), mask(m) {}
        float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal,
                            float fraction) override {
            if (!owner->Queryable(f, mask)) return -1.0f;
            Collider2D* c = ColliderOf(f);
            if (!best || fraction < bestFraction ||
                (fraction == bestFraction && c->enableSerial() > best->enableSerial())) {
                best = c;
                bestFraction = fraction;
                bestPoint = FromB2(point);
                bestNormal = FromB2(normal);
            }
            return fraction;
        }
        const PhysicsWorld* owner;
        uint32_t mask;
        Collider2D* best = nullptr;
        float bestFraction = 1.0f;
        Vec2 bestPoint{}, bestNormal{};
    };
    class PointCallback : public b2QueryCallback {
    public:
        PointCallback(const PhysicsWorld* o, uint32_t m, b2Vec2 p) : owner(o), mask(m), point(p) {}
        bool ReportFixture(b2Fixture* f) override {
            if (!owner->Queryable(f, mask) || !f->TestPoint(point)) return true;
            Collider2D* c = ColliderOf(f);
            if (!best || c->enableSerial() > best->enableSerial()) best = c;
            return true;
        }
        const PhysicsWorld* owner;
        uint32_t mask;
        b2Vec2 point;
        Collider2D* best = nullptr;
    };

    class AllPointsCallback : public b2QueryCallback {
      public:
        AllPointsCallback(const PhysicsWorld* o, uint32_t m, b2Vec2 p, std::vector<Collider2D*>& out)
            : owner(o), mask(m), point(p), found(out) {}
        bool ReportFixture(b2Fixture* f) override {
            if (!owner->Queryable(f, mask) || !f->TestPoint(point)) return true;
            Collider2D* c = ColliderOf(f);
            if (std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
            return true;
        }
        const PhysicsWorld* owner;
        uint32_t mask;
        b2Vec2 point;
        std::vector<Collider2D*>& found;
    };

    explicit Impl(PhysicsWorld* o) : filter(o), listener(o) {}
    Filter filter;
    Listener listener;
    std::unique_ptr<b2World> world;
};

// ---------------------------------------------------------------------------------------------
// Life

PhysicsWorld& PhysicsWorld::Get() {
    static PhysicsWorld instance;
    return instance;
}

PhysicsWorld& PhysicsWorld::Install() {
    PhysicsWorld& pw = Get();
    World& w = World::Get();
    const auto& systems = w.systems();
    if (std::find(systems.begin(), systems.end(), &pw) == systems.end()) w.AddSystem(&pw);
    pw.ResetRun();
    return pw;
}

PhysicsWorld::PhysicsWorld() : _impl(std::make_unique<Impl>(this)) {
    _bodies.reserve(kReserve);
    _colliders.reserve(kReserve);
    _events.reserve(kReserve);
    _doomedBodies.reserve(64);
    _doomedFixtures.reserve(64);
    RecreateWorld();
}

PhysicsWorld::~PhysicsWorld() {
    // Components that outlive us (process exit) must not reach back.
    for (Rigidbody2D* rb : _bodies) {
        rb->_registered = false;
        rb->_body = nullptr;
    }
    for (Collider2D* c : _colliders) {
        c->_registered = false;
        c->_fixture = nullptr;
        c->_hostBody = c->_ownBody = nullptr;
        c->_hostRb = nullptr;
    }
}

void PhysicsWorld::RecreateWorld() {
    _impl->world = std::make_unique<b2World>(ToB2(_gravity));
    b2World& w = *_impl->world;
    w.SetContactFilter(&_impl->filter);
    w.SetContactListener(&_impl->listener);
    // No sleeping: a teleported or re-enabled body must always see its contacts, and a few
    // dozen awake bodies cost nothing.
    w.SetAllowSleeping(false);
    w.SetAutoClearForces(true);
}

void PhysicsWorld::ResetRun() {
    _accumulator = 0.0;
    _stepCount = 0;
    _events.clear();
    std::fill(std::begin(_ignoreMask), std::end(_ignoreMask), 0u);
    _gravity = {0.0f, -9.81f};
    _queriesHitTriggers = false;
    if (_bodies.empty() && _colliders.empty()) {
        FlushDoomed();
        _enableSerialCounter = 0;
        RecreateWorld();
        return;
    }
    _impl->world->SetGravity(ToB2(_gravity));
    for (Collider2D* c : _colliders)
        if (c->_fixture) c->_fixture->Refilter();
}

int PhysicsWorld::bodyCount() const {
    return _impl->world->GetBodyCount();
}

bool PhysicsWorld::IsLocked() const {
    return _impl->world->IsLocked();
}

// ---------------------------------------------------------------------------------------------
// Registry

void PhysicsWorld::Register(Rigidbody2D* rb) {
    if (rb->_registered) return;
    rb->_registered = true;
    _bodies.push_back(rb);
}

void PhysicsWorld::Unregister(Rigidbody2D* rb) {
    if (!rb->_registered) return;
    // Colliders riding on it lose their fixtures with the body; the next sync finds them a
    // new host.
    for (Collider2D* c : _colliders) {
        if (c->_hostRb != rb) continue;
        if (c->_fixture) c->_fixture->GetUserData().pointer = 0;
        c->_fixture = nullptr;
        c->_hostBody = nullptr;
        c->_hostRb = nullptr;
    }
    if (rb->_body) {
        rb->_body->GetUserData().pointer = 0;
        DestroyBody(rb->_body);
        rb->_body = nullptr;
    }
    _bodies.erase(std::find(_bodies.begin(), _bodies.end(), rb));
    rb->_registered = false;
}

void PhysicsWorld::Register(Collider2D* c) {
    if (c->_registered) return;
    c->_registered = true;
    _colliders.push_back(c);
}

void PhysicsWorld::Unregister(Collider2D* c) {
    if (!c->_registered) return;
    RemoveFixture(*c);
    _colliders.erase(std::find(_colliders.begin(), _colliders.end(), c));
    c->_registered = false;
}

void PhysicsWorld::DestroyBody(b2Body* body) {
    if (IsLocked()) {
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) f->GetUserData().pointer = 0;
        _doomedBodies.push_back(body);
        return;
    }
    _impl->world->DestroyBody(body);
}

void PhysicsWorld::RemoveFixture(Collider2D& c) {
    if (c._ownBody) {
        DestroyBody(c._ownBody);  // takes the fixture with it
    } else if (c._fixture && c._hostBody) {
        if (IsLocked()) {
            c._fixture->GetUserData().pointer = 0;
            _doomedFixtures.push_back(c._fixture);
        } else {
            c._hostBody->DestroyFixture(c._fixture);
        }
        if (c._hostRb) c._hostRb->_massDirty = true;
    }
    c._fixture = nullptr;
    c._hostBody = nullptr;
    c._ownBody = nullptr;
    c._hostRb = nullptr;
}

void PhysicsWorld::FlushDoomed() {
    if (IsLocked()) return;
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
    for (Collider2D* c : _colliders)
        if (c->_fixture) c->_fixture->Refilter();
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (_ignoreMask[a] >> b) & 1u;
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
    return !GetIgnoreLayerCollision(a, b);
}

bool PhysicsWorld::ShouldCollide(const b2Fixture* a, const b2Fixture* b) const {
    const Collider2D* ca = ColliderOf(a);
    const Collider2D* cb = ColliderOf(b);
    if (!ca || !cb) return false;
    return LayersCollide(ca->_builtLayer, cb->_builtLayer);
}

// ---------------------------------------------------------------------------------------------
// Sync: our components -> Box2D

void PhysicsWorld::SyncTransforms() {
    Sync(false);
}

void PhysicsWorld::Sync(bool beforeStep) {
    if (IsLocked()) return;
    FlushDoomed();
    _maxDepth = 0;
    for (size_t i = 0; i < _bodies.size(); ++i) SyncBody(*_bodies[i]);
    for (size_t i = 0; i < _colliders.size(); ++i) SyncCollider(*_colliders[i]);
    for (size_t i = 0; i < _bodies.size(); ++i) {
        Rigidbody2D& rb = *_bodies[i];
        if (rb._body && rb._massDirty) ApplyMass(rb);
    }
    for (size_t i = 0; i < _bodies.size(); ++i) {
        Rigidbody2D& rb = *_bodies[i];
        // Impulses wait only for the body to exist; forces wait for the step they act in.
        b2Body* b = rb._body;
        if (!b || !IsLive(rb) || b->GetType() != b2_dynamicBody) {
            rb._pendingForce = {};
            rb._pendingTorque = 0.0f;
            rb._pendingImpulse = {};
            rb._pendingAngularImpulse = 0.0f;
            continue;
        }
        if (rb._pendingImpulse != Vec2{}) b->ApplyLinearImpulseToCenter(ToB2(rb._pendingImpulse), true);
        if (rb._pendingAngularImpulse != 0.0f) b->ApplyAngularImpulse(rb._pendingAngularImpulse, true);
        rb._pendingImpulse = {};
        rb._pendingAngularImpulse = 0.0f;
        if (!beforeStep) continue;
        if (rb._pendingForce != Vec2{}) b->ApplyForceToCenter(ToB2(rb._pendingForce), true);
        if (rb._pendingTorque != 0.0f) b->ApplyTorque(rb._pendingTorque, true);
        rb._pendingForce = {};
        rb._pendingTorque = 0.0f;
    }
}

void PhysicsWorld::SyncBody(Rigidbody2D& rb) {
    GameObject* go = rb.gameObject();
    const bool live = IsLive(rb);
    const Transform& t = go->transform();
    const Vec2 pos = t.position();
    const float rot = t.rotation();
    int depth = 0;
    for (GameObject* p = go->parent(); p; p = p->parent()) ++depth;
    rb._depth = depth;
    _maxDepth = std::max(_maxDepth, depth);

    if (!rb._body) {
        b2BodyDef def;
        def.type = ToB2(rb._type);
        def.position = ToB2(pos);
        def.angle = rot * kDeg2Rad;
        if (rb._type != RigidbodyType2D::Static) {
            def.linearVelocity = ToB2(rb._startVelocity);
            def.angularVelocity = rb._startAngularVelocity;
        }
        def.linearDamping = rb._linearDrag;
        def.angularDamping = rb._angularDrag;
        def.gravityScale = rb._gravityScale;
        def.fixedRotation = rb._freezeRotation;
        def.allowSleep = false;
        def.awake = true;
        def.enabled = live;
        def.userData.pointer = reinterpret_cast<uintptr_t>(&rb);
        rb._body = _impl->world->CreateBody(&def);
        rb._startVelocity = {};
        rb._startAngularVelocity = 0.0f;
        rb._lastPos = pos;
        rb._lastRot = rot;
        rb._massDirty = true;
        rb._propsDirty = false;
        return;
    }

    b2Body* b = rb._body;
    if (rb._propsDirty) {
        rb._propsDirty = false;
        if (b->GetType() != ToB2(rb._type)) b->SetType(ToB2(rb._type));
        b->SetGravityScale(rb._gravityScale);
        b->SetLinearDamping(rb._linearDrag);
        b->SetAngularDamping(rb._angularDrag);
        if (b->IsFixedRotation() != rb._freezeRotation) b->SetFixedRotation(rb._freezeRotation);
        rb._massDirty = true;  // type and rotation changes reset Box2D's mass data
    }
    if (!live) {
        if (b->IsEnabled()) b->SetEnabled(false);
        return;
    }
    if (pos != rb._lastPos || rot != rb._lastRot) {
        b->SetTransform(ToB2(pos), rot * kDeg2Rad);
        rb._lastPos = pos;
        rb._lastRot = rot;
    }
    if (!b->IsEnabled()) b->SetEnabled(true);
}

void PhysicsWorld::SyncCollider(Collider2D& c) {
    GameObject* go = c.gameObject();
    const bool live = IsLive(c);
    if (live && !c._wasLive) c._enableSerial = NextEnableSerial();
    c._wasLive = live;
    if (!live) {
        if (c._fixture || c._ownBody) RemoveFixture(c);
        return;
    }

    Rigidbody2D* host = c.attachedRigidbody();
    GameObject* hostObject = host ? host->gameObject() : go;

    // The box in the host body's frame, from local values only, so that a moving body never
    // looks like a changed shape.
    Vec2 center = c._offset;
    float angle = 0.0f;
    Vec2 chainScale{1.0f, 1.0f};
    for (GameObject* g = go; g != hostObject; g = g->parent()) {
        const Transform& tr = g->transform();
        const Vec2 ls = tr.localScale();
        center = Rotate({center.x * ls.x, center.y * ls.y}, tr.localRotation()) + tr.localPosition();
        angle += tr.localRotation();
        chainScale = {chainScale.x * ls.x, chainScale.y * ls.y};
    }
    const Vec2 hs = hostObject->transform().lossyScale();
    center = {center.x * hs.x, center.y * hs.y};
    const Vec2 local = c.LocalHalfExtents();
    const Vec2 half{std::fabs(local.x * chainScale.x * hs.x), std::fabs(local.y * chainScale.y * hs.y)};
    const int layer = ClampLayer(go->layer);

    const bool hostChanged =
        (c._fixture || c._ownBody) && (c._hostRb != host || (host && c._hostBody != host->_body));
    if (hostChanged || !(half.x >= kMinHalfExtent && half.y >= kMinHalfExtent)) RemoveFixture(c);
    if (!(half.x >= kMinHalfExtent && half.y >= kMinHalfExtent)) return;

    b2Body* target = nullptr;
    if (host) {
        target = host->_body;
    } else {
        const Vec2 pos = go->transform().position();
        const float rot = go->transform().rotation();
        if (!c._ownBody) {
            b2BodyDef def;
            def.type = b2_staticBody;
            def.position = ToB2(pos);
            def.angle = rot * kDeg2Rad;
            c._ownBody = _impl->world->CreateBody(&def);
            c._lastPos = pos;
            c._lastRot = rot;
        } else if (pos != c._lastPos || rot != c._lastRot) {
            c._ownBody->SetTransform(ToB2(pos), rot * kDeg2Rad);
            c._lastPos = pos;
            c._lastRot = rot;
        }
        target = c._ownBody;
    }
    if (!target) return;

    if (!c._fixture) {
        b2PolygonShape shape;
        shape.SetAsBox(half.x, half.y, ToB2(center), angle * kDeg2Rad);
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.density = 0.0f;  // mass is ours to set (ApplyMass)
        fd.friction = c._friction;
        fd.restitution = c._bounciness;
        fd.isSensor = c._isTrigger;
        fd.userData.pointer = reinterpret_cast<uintptr_t>(&c);
        c._builtLayer = layer;
        c._fixture = target->CreateFixture(&fd);
        c._hostBody = target;
        c._hostRb = host;
        c._builtCenter = center;
        c._builtAngle = angle;
        c._builtHalf = half;
        c._builtTrigger = c._isTrigger;
        c._builtFriction = c._friction;
        c._builtBounciness = c._bounciness;
        if (host) host->_massDirty = true;
        return;
    }

    // Reshaping in place keeps the fixture's contacts: a box that grows while resting on the
    // floor or sitting in a trigger does not "enter" again.
    if (center != c._builtCenter || angle != c._builtAngle || half != c._builtHalf) {
        auto* poly = static_cast<b2PolygonShape*>(c._fixture->GetShape());
        poly->SetAsBox(half.x, half.y, ToB2(center), angle * kDeg2Rad);
        target->SetTransform(target->GetPosition(), target->GetAngle());  // refreshes the broad phase
        c._builtCenter = center;
        c._builtAngle = angle;
        c._builtHalf = half;
        if (host) host->_massDirty = true;
    }
    if (c._isTrigger != c._builtTrigger) {
        c._fixture->SetSensor(c._isTrigger);
        c._builtTrigger = c._isTrigger;
    }
    if (c._friction != c._builtFriction) {
        c._fixture->SetFriction(c._friction);
        c._builtFriction = c._friction;
    }
    if (c._bounciness != c._builtBounciness) {
        c._fixture->SetRestitution(c._bounciness);
        c._builtBounciness = c._bounciness;
    }
    if (layer != c._builtLayer) {
        c._builtLayer = layer;
        c._fixture->Refilter();
    }
}

void PhysicsWorld::ApplyMass(Rigidbody2D& rb) {
    rb._massDirty = false;
    b2Body* b = rb._body;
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
    const float m = rb._mass;
    float inertia = 0.0f;
    if (area > 0.0f) {
        center *= 1.0f / area;
        inertia = inertiaAtOrigin * (m / area) - m * b2Dot(center, center);
    } else {
        center.SetZero();
        inertia = m / 6.0f;  // a 1 x 1 box
    }
    if (rb._inertiaOverride > 0.0f) inertia = rb._inertiaOverride;
    b2MassData out;
    out.mass = m;
    out.center = center;
    out.I = inertia + m * b2Dot(center, center);
    b->SetMassData(&out);
}

// ---------------------------------------------------------------------------------------------
// Stepping

void PhysicsWorld::Physics(float gameDelta) {
    if (!(gameDelta > 0.0f)) return;
    const double h = Time::fixedDeltaTime;
    _accumulator += gameDelta;
    // The tolerance keeps float frame times (three frames of 1/150 s, say) from losing a step.
    while (_accumulator >= h - 1e-6) {
        _accumulator -= h;
        Step();
    }
    if (_accumulator < 0.0) _accumulator = 0.0;
}

void PhysicsWorld::Step() {
    if (_dispatching) {
        Log::Error("PhysicsWorld::Step called from a contact callback; ignored");
        return;
    }
    Sync(true);
    _impl->world->Step(Time::fixedDeltaTime, kVelocityIterations, kPositionIterations);
    ++_stepCount;
    FlushDoomed();
    WriteBack();
    DispatchContacts();
}

void PhysicsWorld::WriteBack() {
    // Parents first, so a child body's world pose is set against its parent's new pose.
    for (int d = 0; d <= _maxDepth; ++d) {
        for (Rigidbody2D* rb : _bodies) {
            b2Body* b = rb->_body;
            if (rb->_depth != d || !b || !b->IsEnabled() || b->GetType() == b2_staticBody) continue;
            Transform& t = rb->gameObject()->transform();
            t.SetPosition(FromB2(b->GetPosition()));
            t.SetRotation(b->GetAngle() * kRad2Deg);
            // Read back what the transform holds, so rounding never looks like a teleport.
            rb->_lastPos = t.position();
            rb->_lastRot = t.rotation();
        }
    }
}

void PhysicsWorld::CollectContact(b2Contact* contact) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    Collider2D* a = ColliderOf(fa);
    Collider2D* b = ColliderOf(fb);
    if (!a || !b) return;
    ContactEvent e;
    e.a.Reset(a);
    e.b.Reset(b);
    e.trigger = fa->IsSensor() || fb->IsSensor();
    e.velocityA = FromB2(fa->GetBody()->GetLinearVelocity());
    e.velocityB = FromB2(fb->GetBody()->GetLinearVelocity());
    if (!e.trigger) {
        b2WorldManifold wm;
        contact->GetWorldManifold(&wm);
        e.normal = FromB2(wm.normal);
        e.pointCount = std::min(contact->GetManifold()->pointCount, 2);
        for (int i = 0; i < e.pointCount; ++i) e.points[i] = FromB2(wm.points[i]);
    }
    _events.push_back(std::move(e));
}

void PhysicsWorld::DispatchContacts() {
    _dispatching = true;
    for (size_t i = 0; i < _events.size(); ++i) {
        Deliver(_events[i], true);
        Deliver(_events[i], false);
    }
    _events.clear();
    _dispatching = false;
}

void PhysicsWorld::Deliver(const ContactEvent& e, bool receiverIsA) {
    const Ref<Collider2D>& selfRef = receiverIsA ? e.a : e.b;
    const Ref<Collider2D>& otherRef = receiverIsA ? e.b : e.a;
    Collider2D* self = selfRef.Get();
    if (!self) return;
    // The collider's object, then its body's object if that is another one.
    Ref<GameObject> receivers[2];
    receivers[0].Reset(self->gameObject());
    if (self->_hostRb && self->_hostRb->gameObject() != self->gameObject())
        receivers[1].Reset(self->_hostRb->gameObject());

    for (const Ref<GameObject>& rref : receivers) {
        // Looked up again before each call: a handler may deactivate or destroy either side.
        // A receiver being destroyed hears nothing more; the other side still counts until it
        // is really gone at the end of the frame, as the contact did happen.
        for (size_t k = 0;; ++k) {
            GameObject* g = rref.Get();
            Collider2D* me = selfRef.Get();
            Collider2D* other = otherRef.Get();
            if (!g || !me || !other || me->IsDestroying() || g->IsDestroying() || !g->activeInHierarchy())
                break;
            if (k >= g->componentCount()) break;
            auto* b = dynamic_cast<Behaviour*>(g->GetComponentAt(k));
            if (!b || b->IsDestroying()) continue;
            if (e.trigger) {
                b->OnTriggerEnter2D(*other);
                continue;
            }
            Collision2D col;
            col.collider = other;
            col.rigidbody = other->_hostRb;
            col.gameObject = other->bodyObject();
            col.otherCollider = me;
            col.otherRigidbody = me->_hostRb;
            col.relativeVelocity = receiverIsA ? e.velocityB - e.velocityA : e.velocityA - e.velocityB;
            col.normal = receiverIsA ? -e.normal : e.normal;
            col.contactCount = e.pointCount;
            for (int p = 0; p < e.pointCount; ++p) col.contacts[p] = e.points[p];
            b->OnCollisionEnter2D(col);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Queries

bool PhysicsWorld::Queryable(const b2Fixture* f, uint32_t layerMask) const {
    const Collider2D* c = ColliderOf(f);
    if (!c || !IsLive(*c)) return false;
    if (f->IsSensor() && !_queriesHitTriggers) return false;
    return (layerMask >> c->_builtLayer) & 1u;
}

Collider2D* PhysicsWorld::OverlapPoint(Vec2 point, uint32_t layerMask) {
    SyncTransforms();
    const b2Vec2 p = ToB2(point);
    Impl::PointCallback cb(this, layerMask, p);
    b2AABB box;
    box.lowerBound = p - b2Vec2(1e-4f, 1e-4f);
    box.upperBound = p + b2Vec2(1e-4f, 1e-4f);
    _impl->world->QueryAABB(&cb, box);
    return cb.best;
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

RaycastHit2D PhysicsWorld::Raycast(Vec2 origin, Vec2 direction, float distance, uint32_t layerMask) {
    RaycastHit2D hit;
    const Vec2 dir = direction.Normalized();
    // Box2D does not report a ray that starts inside a shape; that is a hit at distance 0.
    if (Collider2D* inside = OverlapPoint(origin, layerMask)) {
        hit.collider = inside;
        hit.rigidbody = inside->_hostRb;
        hit.gameObject = inside->bodyObject();
        hit.point = origin;
        hit.normal = -dir;
        return hit;
    }
    if (dir == Vec2{} || !(distance > 0.0f)) return hit;
    const float length = std::min(distance, kMaxRayLength);
    Impl::RayCallback cb(this, layerMask);
    _impl->world->RayCast(&cb, ToB2(origin), ToB2(origin + dir * length));
    if (!cb.best) return hit;
    hit.collider = cb.best;
    hit.rigidbody = cb.best->_hostRb;
    hit.gameObject = cb.best->bodyObject();
    hit.point = cb.bestPoint;
    hit.normal = cb.bestNormal;
    hit.fraction = cb.bestFraction;
    hit.distance = cb.bestFraction * length;
    return hit;
}

}  // namespace eng
