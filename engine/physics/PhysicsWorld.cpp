/*
 * Runs a Box2D world behind the engine's bodies and colliders. Components register here, and Sync
 * copies their poses, shapes and settings into Box2D, bodies before colliders, then masses and
 * queued forces. Step syncs, advances Box2D, writes the new poses back to the transforms and then
 * delivers the contacts recorded meanwhile. Queries sync first too, so they see transform changes
 * made since the last step. While Box2D is locked, syncing is skipped and removals wait in the
 * doomed lists. The file also supplies Box2D's timer and, outside the browser build, its
 * allocator.
 */
#include "engine/physics/PhysicsWorld.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "engine/core/BlockPool.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"

// Box2D times every step for a profile (b2World::GetProfile) that nothing here reads, asking the
// system clock about twenty times a step: a fifth of a headless run. The library calls its timer
// through the dynamic linker, so these definitions take its place; they never read a clock. Box2D
// uses the timer for nothing else, so the simulation is unchanged.
b2Timer::b2Timer() {
    Reset();
}
void b2Timer::Reset() {
#if defined(__linux__) || defined(__APPLE__)
    // These two fields exist only in the Linux and Apple form of the class, hence the guard.
    // Zeroing them keeps the object free of unset values.
    m_start_sec = 0;
    m_start_usec = 0;
#endif
}
float b2Timer::GetMilliseconds() const {
    // Every interval measures as zero, so the times in b2World::GetProfile come out as zero too.
    return 0.0f;
}

// Box2D grows its proxy tree, pair and move buffers and block chunks with b2Alloc whenever a game
// reaches a new high of bodies or contacts, which may be minutes in. It reaches its allocator the
// same way as its timer, so its blocks come from a pool made with the program instead. Where its
// memory lies changes nothing it computes. (The browser build links Box2D statically, with its
// own definitions.)
#ifndef __EMSCRIPTEN__
namespace {
constexpr size_t kBox2DRoom = size_t{1} << 20;  // a game uses about 140 KiB
alignas(eng::BlockPool::kAlign) std::byte g_box2dRegion[kBox2DRoom];
// constinit has the pool ready before any dynamic initialiser runs, so a Box2D allocation made
// during start-up already finds it.
constinit eng::BlockPool g_box2dBlocks("physics", g_box2dRegion, kBox2DRoom);
// Each block starts with its size: Box2D gives it back without one.
struct alignas(eng::BlockPool::kAlign) BlockHead {
    size_t bytes;
};
}  // namespace

// Takes room for the head and the request together, and hands out the address just past the head.
// With a 16 byte head, a request for 100 bytes takes 116. A size of zero or less still yields a
// block holding the head alone.
void* b2Alloc_Default(int32 size) {
    const size_t bytes = sizeof(BlockHead) + static_cast<size_t>(size > 0 ? size : 0);
    // The limit is compared with the total including the head. b2Free_Default repeats this test on
    // the stored total, so the two must change together or a block would go back to the wrong
    // owner.
    void* p = bytes > eng::BlockPool::kMaxBlock ? std::malloc(bytes) : g_box2dBlocks.Take(bytes);
    if (!p) return nullptr;
    auto* head = static_cast<BlockHead*>(p);
    head->bytes = bytes;
    return head + 1;
}

void b2Free_Default(void* mem) {
    if (!mem) return;
    // Steps back over the head to reach the address that was really allocated. Only pointers from
    // b2Alloc_Default may come here.
    BlockHead* head = static_cast<BlockHead*>(mem) - 1;
    if (head->bytes > eng::BlockPool::kMaxBlock)
        std::free(head);
    else
        g_box2dBlocks.Give(head, head->bytes);
}
#endif

namespace eng {

namespace {

// Solver passes per step. More passes make stacks and contacts stiffer, and each step dearer.
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
// Half extents below this give no shape: Box2D cannot make a polygon without area.
constexpr float kMinHalfExtent = 0.0025f;
// Rays asked to go on forever stop here; the world is a few units across.
constexpr float kMaxRayLength = 1.0e5f;
// Starting room for the registries and the event list. They can grow past it, at the cost of an
// allocation during play.
constexpr size_t kReserve = 256;

// Plain data, so it still reads false after the world's destructor ran at process exit.
bool g_worldExists = false;

b2Vec2 ToB2(Vec2 v) {
    return {v.x, v.y};
}
Vec2 FromB2(const b2Vec2& v) {
    return {v.x, v.y};
}

// The one test of whether a component takes part in physics: switched on, on an active object, and
// not on its way out. Sync and the queries both use it, so they agree on what exists.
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

// Keeps layers usable as bit numbers in a 32 bit mask: layer 40 counts as 31, and -2 as 0.
int ClampLayer(int layer) {
    return std::clamp(layer, 0, 31);
}

}  // namespace

// Holds the Box2D world and the small adapters through which Box2D calls back into PhysicsWorld.
// Fixture user data links a Box2D fixture to its ColliderState, and the adapters rely on that
// link.
struct PhysicsWorld::Impl {
    // The record a fixture was built for; null once its collider has gone.
    static const ColliderState* FixtureState(const b2Fixture* f) {
        return reinterpret_cast<const ColliderState*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
    }
    // Replaces Box2D's own category and mask filtering, so the filter fields of a fixture have no
    // effect here; the layer table decides.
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
            // Returning -1 makes Box2D pass over this fixture and leave the ray's length as it
            // was, so what lies behind it can still be hit.
            if (!owner->Queryable(f, mask)) return -1.0f;
            const ColliderState* c = FixtureState(f);
            if (!best || fraction < bestFraction ||
                (fraction == bestFraction && c->enableSerial > best->enableSerial)) {
                best = c;
                bestFraction = fraction;
                bestPoint = FromB2(point);
                bestNormal = FromB2(normal);
            }
            // Cuts the ray at this hit, so farther fixtures drop out. One at exactly the same
            // fraction can still be reported, which is why the test above has to settle ties.
            return fraction;
        }
        const PhysicsWorld* owner;
        uint32_t mask;
        const ColliderState* best = nullptr;
        float bestFraction = 1.0f;
        Vec2 bestPoint{}, bestNormal{};
    };
    // Finds the one collider at a point. Fixtures arrive in tree order, so it returns true to go
    // on even after a match: with serials 4 and 9 under the point, 9 must win whichever comes
    // first.
    class PointCallback : public b2QueryCallback {
      public:
        PointCallback(const PhysicsWorld* o, uint32_t m, b2Vec2 p) : owner(o), mask(m), point(p) {}
        bool ReportFixture(b2Fixture* f) override {
            // Box2D reports fixtures whose bounding boxes overlap the query box. TestPoint then
            // checks the real, perhaps rotated, shape.
            if (!owner->Queryable(f, mask) || !f->TestPoint(point)) return true;
            const ColliderState* c = FixtureState(f);
            if (!best || c->enableSerial > best->enableSerial) best = c;
            return true;
        }
        const PhysicsWorld* owner;
        uint32_t mask;
        b2Vec2 point;
        const ColliderState* best = nullptr;
    };

    // Gathers matches straight into the caller's vector, without repeats and in tree order.
    // OverlapPointAll sorts them afterwards.
    class AllPointsCallback : public b2QueryCallback {
      public:
        AllPointsCallback(const PhysicsWorld* o, uint32_t m, b2Vec2 p, std::vector<Collider2D*>& out)
            : owner(o), mask(m), point(p), found(out) {}
        bool ReportFixture(b2Fixture* f) override {
            if (!owner->Queryable(f, mask) || !f->TestPoint(point)) return true;
            Collider2D* c = FixtureState(f)->collider;
            if (std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
            return true;
        }
        const PhysicsWorld* owner;
        uint32_t mask;
        b2Vec2 point;
        std::vector<Collider2D*>& found;
    };

    explicit Impl(PhysicsWorld* o) : filter(o), listener(o) {}
    // The world keeps bare pointers to the filter and listener. Members are destroyed in reverse
    // order, so declaring these two first lets them outlive it.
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

// Lets callers ask whether the world is there without calling Get, which would build it. Useful
// while the program shuts down, when components may go after the world.
bool PhysicsWorld::Exists() {
    return g_worldExists;
}

// Adds this object to the World's systems once, however often it is called, and starts a fresh run
// each time.
PhysicsWorld& PhysicsWorld::Install() {
    PhysicsWorld& pw = Get();
    World& w = World::Get();
    const auto& systems = w.systems();
    if (std::find(systems.begin(), systems.end(), &pw) == systems.end()) w.AddSystem(&pw);
    pw.ResetRun();
    return pw;
}

// Builds the first Box2D world from the default gravity. The exists flag is raised last, once the
// object can be used.
PhysicsWorld::PhysicsWorld() : _impl(std::make_unique<Impl>(this)) {
    _bodyIndex.reserve(kReserve);
    _colliderIndex.reserve(kReserve);
    _bodies.reserve(kReserve);
    _colliders.reserve(kReserve);
    _events.reserve(kReserve);
    _doomedBodies.reserve(64);
    _doomedFixtures.reserve(64);
    RecreateWorld();
    g_worldExists = true;
}

PhysicsWorld::~PhysicsWorld() {
    g_worldExists = false;
}

// Replaces the Box2D world, which frees the old one with all its bodies and fixtures. No BodyState
// or ColliderState may still point into the old world, so ResetRun calls this only when both
// registries are empty.
void PhysicsWorld::RecreateWorld() {
    _impl->world = std::make_unique<b2World>(ToB2(_gravity));
    b2World& w = *_impl->world;
    w.SetContactFilter(&_impl->filter);
    w.SetContactListener(&_impl->listener);
    // No sleeping: a teleported or re-enabled body must always see its contacts, and a few
    // dozen awake bodies cost nothing.
    w.SetAllowSleeping(false);
    // Applied forces are wiped after each step, so a force acts for one step unless it is added
    // again.
    w.SetAutoClearForces(true);
}

// Puts time, events, layer rules, gravity and trigger visibility back to their defaults. With
// nothing registered it also starts a new Box2D world; otherwise the world stays and is adjusted
// in place, because registered components still hold bodies in it.
void PhysicsWorld::ResetRun() {
    _accumulator = 0.0;
    _stepCount = 0;
    _events.clear();
    std::fill(std::begin(_ignoreMask), std::end(_ignoreMask), 0u);
    _gravity = {0.0f, -9.81f};
    _queriesHitTriggers = false;
    if (_bodies.empty() && _colliders.empty()) {
        // The doomed lists point into the world about to be replaced, so they must be emptied
        // first.
        FlushDoomed();
        // Serials restart only when no collider is left. With some still registered, new ones
        // would rank below those enabled earlier.
        _enableSerialCounter = 0;
        RecreateWorld();
        return;
    }
    _impl->world->SetGravity(ToB2(_gravity));
    // The ignore table was just cleared, so pairs that it kept apart must be tested again.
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
    // Null means the component is not registered. The accessors below take that as nothing to do,
    // or answer with a zero or the transform's own value.
    auto it = _bodyIndex.find(&rb);
    return it == _bodyIndex.end() ? nullptr : &it->second;
}

const PhysicsWorld::BodyState* PhysicsWorld::StateOf(const Rigidbody2D& rb) const {
    auto it = _bodyIndex.find(&rb);
    return it == _bodyIndex.end() ? nullptr : &it->second;
}

PhysicsWorld::ColliderState* PhysicsWorld::StateOf(const Collider2D& c) {
    auto it = _colliderIndex.find(&c);
    return it == _colliderIndex.end() ? nullptr : &it->second;
}

const PhysicsWorld::ColliderState* PhysicsWorld::StateOf(const Collider2D& c) const {
    auto it = _colliderIndex.find(&c);
    return it == _colliderIndex.end() ? nullptr : &it->second;
}

// The body this collider was attached to at the last sync, which may differ from the present
// hierarchy until the next one.
Rigidbody2D* PhysicsWorld::HostOf(const Collider2D& c) const {
    const ColliderState* s = StateOf(c);
    return s ? s->hostRb : nullptr;
}

// Only records the body; the Box2D body is made at the next sync. Registering twice does nothing.
void PhysicsWorld::Register(Rigidbody2D& rb) {
    auto [it, added] = _bodyIndex.try_emplace(&rb);
    if (!added) return;
    it->second.rb = &rb;
    // The list and the Box2D user data hold the address of this map entry, so the index must be a
    // container that leaves its entries in place as it grows.
    _bodies.push_back(&it->second);
}

// Drops a body and everything that points at it. Links are cut before the Box2D body goes, because
// destroying a body destroys its fixtures and would leave the colliders with dead pointers.
void PhysicsWorld::Unregister(Rigidbody2D& rb) {
    auto it = _bodyIndex.find(&rb);
    if (it == _bodyIndex.end()) return;
    BodyState& s = it->second;
    // Colliders riding on it lose their fixtures with the body; the next sync finds them a
    // new host.
    for (ColliderState* c : _colliders) {
        if (c->hostRb != &rb) continue;
        // If the world is locked the fixture lives on for a while. A zero here makes filtering,
        // contacts and queries ignore it.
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
    _bodies.erase(std::find(_bodies.begin(), _bodies.end(), &s));
    _bodyIndex.erase(it);
}

// Acts on the change from live to not live. The velocity is cleared through the setters, so it
// works whether or not a Box2D body exists yet.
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

// Only sets a flag. Several changes between two syncs cost one ApplySettings.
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
    _colliders.push_back(&it->second);
}

void PhysicsWorld::Unregister(Collider2D& c) {
    auto it = _colliderIndex.find(&c);
    if (it == _colliderIndex.end()) return;
    // Comes before the entry is erased, since the fixture's user data points at that entry.
    RemoveFixture(it->second);
    _colliders.erase(std::find(_colliders.begin(), _colliders.end(), &it->second));
    _colliderIndex.erase(it);
}

// Hands out a new serial at the moment of enabling, so that serials follow the order of the calls.
// SyncCollider makes the same check for changes that were not announced; wasLive keeps one
// enabling from using two serials.
void PhysicsWorld::ActivityChanged(Collider2D& c) {
    ColliderState* s = StateOf(c);
    if (!s) return;
    const bool live = IsLive(c);
    if (live && !s->wasLive) s->enableSerial = NextEnableSerial();
    s->wasLive = live;
}

// Box2D forbids destroying bodies while it is stepping. Then the body is queued for FlushDoomed
// and its fixtures are cut off from their records at once.
void PhysicsWorld::DestroyBody(b2Body* body) {
    if (IsLocked()) {
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) f->GetUserData().pointer = 0;
        _doomedBodies.push_back(body);
        return;
    }
    _impl->world->DestroyBody(body);
}

// Takes a collider out of Box2D. A collider without a rigidbody loses its private body, fixture
// included; one riding on a host loses just the fixture, and the host's mass is marked for
// recalculation. The links are cleared in either case, so calling it with nothing built does no
// harm.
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
        if (s.hostRb) BodyMassChanged(*s.hostRb);
    }
    s.fixture = nullptr;
    s.hostBody = nullptr;
    s.ownBody = nullptr;
    s.hostRb = nullptr;
}

void PhysicsWorld::FlushDoomed() {
    if (IsLocked()) return;
    // Fixtures go before bodies: a queued fixture may sit on a queued body, and destroying that
    // body first would free the fixture and leave a dead pointer in this list.
    for (b2Fixture* f : _doomedFixtures) f->GetBody()->DestroyFixture(f);
    _doomedFixtures.clear();
    for (b2Body* b : _doomedBodies) _impl->world->DestroyBody(b);
    _doomedBodies.clear();
}

// ---------------------------------------------------------------------------------------------
// A body's motion, for the component's accessors

bool PhysicsWorld::IsSimulated(const Rigidbody2D& rb) const {
    return IsRegistered(rb) && IsLive(rb);
}

Vec2 PhysicsWorld::Velocity(const Rigidbody2D& rb) const {
    const BodyState* s = StateOf(rb);
    if (!s) return {};
    // Before the first sync there is no Box2D body, so the velocity waits in startVelocity until
    // CreateBody passes it on.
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
    // Static bodies do not move, so the value is dropped.
    if (s->body->GetType() != b2_staticBody) s->body->SetLinearVelocity(ToB2(v));
}

float PhysicsWorld::AngularVelocity(const Rigidbody2D& rb) const {
    const BodyState* s = StateOf(rb);
    if (!s) return 0.0f;
    // Box2D and startAngularVelocity hold radians per second, the component deals in degrees: a
    // stored 3.14159 reads as about 180.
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

// Gives the body's pose as Box2D has it. A transform moved since the last sync does not show here
// yet; without a body the transform itself answers.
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

// Box2D gives the inertia about the body's origin; taking off mass times the squared distance to
// the centre of mass turns it into inertia about that centre. With 5 at the origin, mass 2 and a
// centre 1 away, the result is 3. Zero means not known yet, or not a dynamic body.
float PhysicsWorld::Inertia(const Rigidbody2D& rb) const {
    const BodyState* s = StateOf(rb);
    if (!s || !s->body || s->massDirty || s->body->GetType() != b2_dynamicBody) return 0.0f;
    const b2Vec2 c = s->body->GetLocalCenter();
    return s->body->GetInertia() - s->body->GetMass() * b2Dot(c, c);
}

// Forces add up until the next step, so two calls of (1, 0) act as (2, 0). Impulses are applied at
// once where possible.
void PhysicsWorld::AddForce(const Rigidbody2D& rb, Vec2 force, ForceMode2D mode) {
    BodyState* s = StateOf(rb);
    if (!s) return;
    if (mode == ForceMode2D::Force) {
        s->pendingForce += force;
        return;
    }
    // An impulse shows in the velocity at once when it can; otherwise at the next sync, once
    // the body and its mass are up to date.
    b2Body* b = s->body;
    // With stale mass the impulse would change the velocity by the wrong amount, so it waits for
    // ApplyMass in the next sync.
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
    if (b && b->IsEnabled() && b->GetType() == b2_dynamicBody && !s->massDirty && !IsLocked())
        b->ApplyAngularImpulse(torque, true);
    else
        s->pendingAngularImpulse += torque;
}

bool PhysicsWorld::ColliderContains(const Collider2D& c, Vec2 worldPoint) {
    // Catches up with transforms moved since the last step, so that the answer fits what the scene
    // holds now.
    SyncTransforms();
    const ColliderState* s = StateOf(c);
    if (!s || !s->fixture || !s->hostBody || !s->hostBody->IsEnabled()) return false;
    return s->fixture->TestPoint(ToB2(worldPoint));
}

uint64_t PhysicsWorld::EnableSerial(const Collider2D& c) const {
    const ColliderState* s = StateOf(c);
    return s ? s->enableSerial : 0;
}

// ---------------------------------------------------------------------------------------------
// Settings

void PhysicsWorld::SetGravity(Vec2 g) {
    // Kept on our side as well, because RecreateWorld builds the next Box2D world from it.
    _gravity = g;
    _impl->world->SetGravity(ToB2(g));
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        Log::Error("IgnoreLayerCollision: layers must be 0..31 (got %d, %d)", a, b);
        return;
    }
    if (ignore) {
        // Both directions are written so that a lookup from either side agrees. Ignoring 3 and 5
        // sets bit 5 in the mask of layer 3 and bit 3 in the mask of layer 5.
        _ignoreMask[a] |= 1u << b;
        _ignoreMask[b] |= 1u << a;
    } else {
        _ignoreMask[a] &= ~(1u << b);
        _ignoreMask[b] &= ~(1u << a);
    }
    // Box2D remembers the pairs it has already judged. Refilter has them tested again under the
    // new rule at the next step.
    for (ColliderState* c : _colliders)
        if (c->fixture) c->fixture->Refilter();
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (_ignoreMask[a] >> b) & 1u;
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
    return !GetIgnoreLayerCollision(a, b);
}

bool PhysicsWorld::ShouldCollide(const b2Fixture* a, const b2Fixture* b) const {
    const ColliderState* ca = Impl::FixtureState(a);
    const ColliderState* cb = Impl::FixtureState(b);
    // A fixture cut off from its collider is only waiting to be destroyed and must start no
    // contacts.
    if (!ca || !cb) return false;
    // Uses the layers as of the last sync. UpdateFixture refilters when a layer changes, so the
    // answer and the existing pairs stay in step.
    return LayersCollide(ca->builtLayer, cb->builtLayer);
}

// ---------------------------------------------------------------------------------------------
// Sync: our components -> Box2D

void PhysicsWorld::SyncTransforms() {
    Sync(false);
}

// Brings Box2D up to date with the components. Does nothing while Box2D is locked, when bodies and
// fixtures may not be changed. beforeStep also releases the queued forces; a sync made for a query
// leaves them waiting.
void PhysicsWorld::Sync(bool beforeStep) {
    if (IsLocked()) return;
    FlushDoomed();
    _maxDepth = 0;
    // Bodies come first because SyncCollider attaches fixtures to the Box2D body of the host,
    // which must exist by then.
    for (size_t i = 0; i < _bodies.size(); ++i) SyncBody(*_bodies[i]);
    for (size_t i = 0; i < _colliders.size(); ++i) SyncCollider(*_colliders[i]);
    // A body's mass matters only to its own forces: one pass does both.
    for (size_t i = 0; i < _bodies.size(); ++i) {
        BodyState& s = *_bodies[i];
        if (s.body && s.massDirty) ApplyMass(s);
        ApplyQueuedForces(s, beforeStep);
    }
}

// Hands over what AddForce and AddTorque queued. It must follow ApplyMass, since an impulse
// changes velocity by impulse over mass: 6 on a mass of 2 adds 3.
void PhysicsWorld::ApplyQueuedForces(BodyState& s, bool beforeStep) {
    // Impulses wait only for the body to exist; forces wait for the step they act in.
    b2Body* b = s.body;
    // Motion asked of a switched off, static or kinematic body is thrown away, so it cannot burst
    // out later when the body becomes dynamic or active.
    if (!b || !IsLive(*s.rb) || b->GetType() != b2_dynamicBody) {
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
    // Box2D clears forces after a step. Applied now for a mere query they would still work, but
    // later calls are meant to join the same total, so they stay queued.
    if (!beforeStep) return;
    if (s.pendingForce != Vec2{}) b->ApplyForceToCenter(ToB2(s.pendingForce), true);
    if (s.pendingTorque != 0.0f) b->ApplyTorque(s.pendingTorque, true);
    s.pendingForce = {};
    s.pendingTorque = 0.0f;
}

void PhysicsWorld::SyncBody(BodyState& s) {
    const Rigidbody2D& rb = *s.rb;
    GameObject* go = rb.gameObject();
    const bool live = IsLive(rb);
    // Pooled objects wait switched off in great numbers: a disabled body needs no pose, and
    // its depth only matters once it is live again.
    if (s.body && !live) {
        if (s.settingsDirty) ApplySettings(s);
        if (s.body->IsEnabled()) s.body->SetEnabled(false);
        return;
    }
    const Transform& t = go->transform();
    const Vec2 pos = t.position();
    const float rot = t.rotation();
    int depth = 0;
    // Counts the ancestors: 0 for a root, 2 for a grandchild. WriteBack uses this to place parents
    // before children.
    for (GameObject* p = go->parent(); p; p = p->parent()) ++depth;
    s.depth = depth;
    _maxDepth = std::max(_maxDepth, depth);

    if (!s.body) {
        CreateBody(s, pos, rot, live);
        return;
    }
    b2Body* b = s.body;
    if (s.settingsDirty) ApplySettings(s);
    // lastPos and lastRot hold the pose both sides last agreed on, so a difference means someone
    // moved the transform. The body is then teleported and keeps its velocity.
    if (pos != s.lastPos || rot != s.lastRot) {
        b->SetTransform(ToB2(pos), rot * kDeg2Rad);
        s.lastPos = pos;
        s.lastRot = rot;
    }
    // Enabled after the pose is set, so the body enters the broad phase at its new place and not
    // where it was switched off.
    if (!b->IsEnabled()) b->SetEnabled(true);
}

// Makes the Box2D body with the component's present settings and the velocity stored while there
// was none. A body that is not live is made too, but disabled.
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
    s.startVelocity = {};
    s.startAngularVelocity = 0.0f;
    s.lastPos = pos;
    s.lastRot = rot;
    // The body has no fixtures yet, so its mass must wait until the colliders have been synced.
    s.massDirty = true;
    s.settingsDirty = false;
}

void PhysicsWorld::ApplySettings(BodyState& s) {
    const Rigidbody2D& rb = *s.rb;
    b2Body* b = s.body;
    s.settingsDirty = false;
    // Changing the type makes Box2D drop the body's contacts, and changing fixed rotation stops
    // its spin, so both are done only on a real difference.
    if (b->GetType() != ToB2(rb.bodyType())) b->SetType(ToB2(rb.bodyType()));
    b->SetGravityScale(rb.gravityScale());
    b->SetLinearDamping(rb.linearDrag());
    b->SetAngularDamping(rb.angularDrag());
    if (b->IsFixedRotation() != rb.freezeRotation()) b->SetFixedRotation(rb.freezeRotation());
    s.massDirty = true;  // type and rotation changes reset Box2D's mass data
}

// Brings one collider's fixture in line with its component: removes it when the collider is off,
// too thin or has a new host, then creates or updates it. A collider without a rigidbody gets a
// static body of its own.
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
    // The lookup is used unchecked, so attachedRigidbody may return only bodies that are
    // registered here.
    b2Body* hostBody = host ? StateOf(*host)->body : nullptr;
    const BoxShape shape = ShapeOf(c, host ? host->gameObject() : c.gameObject());
    // Both half extents must reach the limit. A box 3 wide and 0.004 high has a half height of
    // 0.002 and gets no fixture until it grows.
    const bool hasArea = shape.half.x >= kMinHalfExtent && shape.half.y >= kMinHalfExtent;
    // A fixture cannot move to another Box2D body, so a new host, or a new Box2D body for the same
    // host, means building it again.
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

// Walks from the collider's object up to the host, applying each local scale, rotation and
// position in turn. The host must be that object or an ancestor, as the loop has no other end.
// Take an offset of (0.5, 0) on a child at (2, 0), unrotated and unscaled, under a host scaled by
// 2: the centre becomes (2.5, 0), then (5, 0).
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
    // Box2D bodies have no scale, so the host's world scale is worked into the shape.
    const Vec2 hs = hostObject->transform().lossyScale();
    shape.center = {center.x * hs.x, center.y * hs.y};
    const Vec2 local = c.LocalHalfExtents();
    // A mirrored object has a negative scale; the extents must stay positive for the area test and
    // SetAsBox.
    shape.half = {std::fabs(local.x * chainScale.x * hs.x), std::fabs(local.y * chainScale.y * hs.y)};
    shape.layer = ClampLayer(c.gameObject()->layer);
    return shape;
}

// Returns the private static body of a collider without a rigidbody, making it on first need and
// moving it when the transform has changed.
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

// Builds the box and notes the values used in the built fields, which UpdateFixture compares to
// see what has changed.
void PhysicsWorld::CreateFixture(ColliderState& s, b2Body* target, Rigidbody2D* host, const BoxShape& shape) {
    const Collider2D& c = *s.collider;
    // Box2D copies the shape, so a local one is enough.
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
        // The cast holds because CreateFixture makes nothing but polygon boxes.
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
        // Set before Refilter, since ShouldCollide reads builtLayer when the pairs are tested
        // again.
        s.builtLayer = shape.layer;
        s.fixture->Refilter();
    }
}

// Spreads the component's mass evenly over the area of the fixtures, triggers included, and
// derives the centre and inertia. Boxes of area 1 at x = 0 and area 3 at x = 4 give a centre at x
// = 3.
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
        // Scales from unit density to the real mass, then moves the inertia from the body's origin
        // to the centre of mass. A 1 x 1 box of mass 6 gives 1, wherever it sits on the body.
        inertia = inertiaAtOrigin * (m / area) - m * b2Dot(center, center);
    } else {
        center.SetZero();
        inertia = m / 6.0f;  // a 1 x 1 box
    }
    // The override is taken as inertia about the centre of mass, like the computed value.
    if (s.rb->inertiaOverride() > 0.0f) inertia = s.rb->inertiaOverride();
    b2MassData out;
    out.mass = m;
    out.center = center;
    // SetMassData wants inertia about the body's origin, so the shift is added back.
    out.I = inertia + m * b2Dot(center, center);
    b->SetMassData(&out);
}

// ---------------------------------------------------------------------------------------------
// Stepping

void PhysicsWorld::Run(Phase) {
    Advance(Time::deltaTime);
}

// Turns uneven frame times into fixed steps and carries the rest over. With a step of 0.02, a
// frame of 0.05 runs two steps and leaves 0.01; the next such frame runs three. The fixed step
// must be above zero for the loop to end.
void PhysicsWorld::Advance(float gameDelta) {
    // Written this way round, the test also turns away NaN, which would otherwise stay in the
    // accumulator.
    if (!(gameDelta > 0.0f)) return;
    const double h = Time::fixedDeltaTime;
    _accumulator += gameDelta;
    // The tolerance keeps float frame times (three frames of 1/150 s, say) from losing a step.
    while (_accumulator >= h - 1e-6) {
        _accumulator -= h;
        Step();
    }
    // The tolerance may run a step slightly early and leave a tiny negative rest.
    if (_accumulator < 0.0) _accumulator = 0.0;
}

void PhysicsWorld::Step() {
    // Delivery is walking the event list, and a nested step would add to it and clear it
    // underneath.
    if (_dispatching) {
        Log::Error("PhysicsWorld::Step called from a contact callback; ignored");
        return;
    }
    Sync(true);
    _impl->world->Step(Time::fixedDeltaTime, kVelocityIterations, kPositionIterations);
    ++_stepCount;
    FlushDoomed();
    // Comes before the contacts go out, so handlers see transforms as they are after the step.
    WriteBack();
    DispatchContacts();
}

void PhysicsWorld::WriteBack() {
    // Parents first, so a child body's world pose is set against its parent's new pose.
    for (int d = 0; d <= _maxDepth; ++d) {
        for (BodyState* s : _bodies) {
            b2Body* b = s->body;
            // Static bodies are not written back. One under a moving parent is carried by its
            // transform, and the next sync teleports its Box2D body after it.
            if (s->depth != d || !b || !b->IsEnabled() || b->GetType() == b2_staticBody) continue;
            Transform& t = s->rb->gameObject()->transform();
            t.SetPosition(FromB2(b->GetPosition()));
            t.SetRotation(b->GetAngle() * kRad2Deg);
            // Read back what the transform holds, so rounding never looks like a teleport.
            s->lastPos = t.position();
            s->lastRot = t.rotation();
        }
    }
}

// Called by Box2D in the middle of a step, so it copies what the handlers will need and leaves
// delivery to DispatchContacts.
void PhysicsWorld::CollectContact(b2Contact* contact) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    const ColliderState* a = Impl::FixtureState(fa);
    const ColliderState* b = Impl::FixtureState(fb);
    if (!a || !b) return;
    ContactEvent e;
    // References, not pointers: a handler for an earlier event may destroy either collider before
    // this one is delivered.
    e.a.Reset(a->collider);
    e.b.Reset(b->collider);
    e.trigger = fa->IsSensor() || fb->IsSensor();
    // Copied now because the solver may have changed the velocities by the time the handlers run.
    e.velocityA = FromB2(fa->GetBody()->GetLinearVelocity());
    e.velocityB = FromB2(fb->GetBody()->GetLinearVelocity());
    // Box2D computes no contact points for sensors, so a trigger event carries none.
    if (!e.trigger) {
        b2WorldManifold wm;
        contact->GetWorldManifold(&wm);
        e.normal = FromB2(wm.normal);
        e.pointCount = std::min(contact->GetManifold()->pointCount, 2);
        for (int i = 0; i < e.pointCount; ++i) e.points[i] = FromB2(wm.points[i]);
    }
    _events.push_back(std::move(e));
}

// Tells both sides of each contact, A first, in the order Box2D reported them. Runs once the world
// is unlocked, so handlers may query and change it.
void PhysicsWorld::DispatchContacts() {
    _dispatching = true;
    for (size_t i = 0; i < _events.size(); ++i) {
        Deliver(_events[i], true);
        Deliver(_events[i], false);
    }
    _events.clear();
    _dispatching = false;
}

// Calls the handlers on one side of a contact. A collider on a child object is heard by the child
// and by the object carrying the rigidbody.
void PhysicsWorld::Deliver(const ContactEvent& e, bool receiverIsA) {
    const Ref<Collider2D>& selfRef = receiverIsA ? e.a : e.b;
    const Ref<Collider2D>& otherRef = receiverIsA ? e.b : e.a;
    Collider2D* self = selfRef.Get();
    if (!self) return;
    // The collider's object, then its body's object if that is another one.
    Ref<GameObject> receivers[2];
    receivers[0].Reset(self->gameObject());
    // When both are the same object the second receiver stays empty and the loop below leaves it
    // at once, so no handler is called twice.
    if (Rigidbody2D* host = HostOf(*self); host && host->gameObject() != self->gameObject())
        receivers[1].Reset(host->gameObject());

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
            // Walks by index and asks for the count each time, because a handler may add or remove
            // components.
            if (k >= g->componentCount()) break;
            auto* b = dynamic_cast<Behaviour*>(g->GetComponentAt(k));
            if (!b || b->IsDestroying()) continue;
            if (e.trigger) {
                b->OnTriggerEnter2D(*other);
                continue;
            }
            Collision2D col;
            col.collider = other;
            col.rigidbody = HostOf(*other);
            col.gameObject = other->bodyObject();
            col.otherCollider = me;
            col.otherRigidbody = HostOf(*me);
            // The other side's velocity as seen from the receiver. If A falls at (0, -5) onto a
            // resting floor B, A is told (0, 5) and B (0, -5).
            col.relativeVelocity = receiverIsA ? e.velocityB - e.velocityA : e.velocityA - e.velocityB;
            // Box2D's normal points from A to B. Flipping it for A makes it point from the other
            // collider towards the receiver: upwards for a box landing on a floor.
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
    const ColliderState* s = Impl::FixtureState(f);
    if (!s || !IsLive(*s->collider)) return false;
    if (f->IsSensor() && !_queriesHitTriggers) return false;
    return (layerMask >> s->builtLayer) & 1u;
}

Collider2D* PhysicsWorld::OverlapPoint(Vec2 point, uint32_t layerMask) {
    SyncTransforms();
    const b2Vec2 p = ToB2(point);
    Impl::PointCallback cb(this, layerMask, p);
    b2AABB box;
    // A tiny box around the point collects candidates from the tree; the exact test is left to the
    // callback.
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

// Looks first for a collider around the origin, then casts. OverlapPoint also does the sync that
// the cast relies on, so it has to come first.
RaycastHit2D PhysicsWorld::Raycast(Vec2 origin, Vec2 direction, float distance, uint32_t layerMask) {
    RaycastHit2D hit;
    const Vec2 dir = direction.Normalized();
    // Box2D does not report a ray that starts inside a shape; that is a hit at distance 0.
    if (Collider2D* inside = OverlapPoint(origin, layerMask)) {
        hit.collider = inside;
        hit.rigidbody = HostOf(*inside);
        hit.gameObject = inside->bodyObject();
        hit.point = origin;
        // There is no surface to take a normal from, so it faces back along the ray. Distance and
        // fraction keep their zeros.
        hit.normal = -dir;
        return hit;
    }
    // Box2D asserts on a ray without length. The origin has been tested by now, so a zero
    // direction or distance still finds a collider around it.
    if (dir == Vec2{} || !(distance > 0.0f)) return hit;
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
    // The fraction refers to the capped length, not to the distance asked for: 0.25 of a 10 unit
    // ray is 2.5, while a hit 5 units along an endless ray has a fraction of 0.00005.
    hit.distance = cb.bestFraction * length;
    return hit;
}

}  // namespace eng
