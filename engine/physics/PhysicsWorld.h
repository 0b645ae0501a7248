#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"

class b2Body;
class b2Fixture;
class b2Contact;

namespace eng {

class Collider2D;

// The one Box2D world, and all that is known about each body and collider as Box2D has it: the
// components hold only what a script sets and tell the world when that changes.
//
// Each frame it runs fixed steps of Time::fixedDeltaTime of game time;
// before a step it applies structural changes and teleports bodies whose transform (or a
// parent's) was written, after it writes moving bodies back and delivers trigger and collision
// callbacks. Game code never runs inside Box2D, so bodies and fixtures are only ever made or
// removed between steps.
//
// Callbacks go to every behaviour (enabled or not, so a script can switch itself on when hit)
// on the collider's object and on its body's object, if that is another one; objects being
// destroyed or deactivated meanwhile hear nothing more.
class PhysicsWorld : public ISystem {
  public:
    static PhysicsWorld& Get();
    // Registers the world with the current World (call again after Engine::Reset) and starts a
    // blank run: default settings, empty accumulator, and a fresh Box2D world if nothing is left
    // in the old one (so two runs in one process step identically).
    static PhysicsWorld& Install();

    ~PhysicsWorld() override;

    PhaseSet phases() const override { return PhaseBit(Phase::Physics); }
    void Run(Phase) override;
    // Runs as many fixed steps as the game time that passed holds.
    void Advance(float gameDelta);

    // One fixed step now, whatever the clock says.
    void Step();
    // Applies pending changes and transform moves to Box2D without stepping (queries do this).
    void SyncTransforms();

    int64_t stepCount() const { return _stepCount; }
    int bodyCount() const;

    Vec2 gravity() const { return _gravity; }
    void SetGravity(Vec2 g);
    void IgnoreLayerCollision(int a, int b, bool ignore);
    bool GetIgnoreLayerCollision(int a, int b) const;
    bool LayersCollide(int a, int b) const;
    bool queriesHitTriggers() const { return _queriesHitTriggers; }
    void SetQueriesHitTriggers(bool hit) { _queriesHitTriggers = hit; }

    RaycastHit2D Raycast(Vec2 origin, Vec2 direction, float distance, uint32_t layerMask);
    Collider2D* OverlapPoint(Vec2 point, uint32_t layerMask);
    void OverlapPointAll(Vec2 point, std::vector<Collider2D*>& out, uint32_t layerMask);

    // False once the world is gone (process exit): components dying later must not reach it.
    static bool Exists();

    // What the components report. A component the world does not know (never attached, or
    // detached already) is ignored, and reads as at rest.
    void Register(Rigidbody2D& rb);
    void Unregister(Rigidbody2D& rb);
    void ActivityChanged(Rigidbody2D& rb);
    void BodySettingsChanged(const Rigidbody2D& rb);  // type, gravity, drag, rotation lock
    void BodyMassChanged(const Rigidbody2D& rb);      // mass, inertia
    void Register(Collider2D& c);
    void Unregister(Collider2D& c);
    void ActivityChanged(Collider2D& c);

    // A body's motion as Box2D has it, or as it will start once the body is made.
    bool IsRegistered(const Rigidbody2D& rb) const { return StateOf(rb) != nullptr; }
    bool IsSimulated(const Rigidbody2D& rb) const;
    Vec2 Velocity(const Rigidbody2D& rb) const;
    void SetVelocity(const Rigidbody2D& rb, Vec2 v);
    float AngularVelocity(const Rigidbody2D& rb) const;  // degrees per second
    void SetAngularVelocity(const Rigidbody2D& rb, float degPerSecond);
    Vec2 Position(const Rigidbody2D& rb) const;
    float Rotation(const Rigidbody2D& rb) const;
    // Box2D's inertia about the centre of mass; 0 until the mass is set up, and for bodies
    // that are not dynamic.
    float Inertia(const Rigidbody2D& rb) const;
    void AddForce(const Rigidbody2D& rb, Vec2 force, ForceMode2D mode);
    void AddTorque(const Rigidbody2D& rb, float torque, ForceMode2D mode);

    bool ColliderContains(const Collider2D& c, Vec2 worldPoint);
    uint64_t EnableSerial(const Collider2D& c) const;

  private:
    struct Impl;
    // One per registered Rigidbody2D.
    struct BodyState {
        Rigidbody2D* rb = nullptr;
        b2Body* body = nullptr;
        // Set before the body exists; handed over when it is made.
        Vec2 startVelocity{};
        float startAngularVelocity = 0.0f;  // rad/s
        // Queued for the next step (Force mode), or until the body exists (Impulse mode).
        Vec2 pendingForce{};
        float pendingTorque = 0.0f;
        Vec2 pendingImpulse{};
        float pendingAngularImpulse = 0.0f;
        bool massDirty = true;
        bool settingsDirty = false;
        bool wasLive = false;     // enabled and active, as last reported
        bool destroying = false;  // read again whenever something was marked for destruction
        bool live = false;        // as the last sync found it
        bool enabled = false;     // what Box2D was last told: the body's own memory is far away
        int depth = 0;
        // The transform's world pose as the physics last saw or wrote it; a difference means
        // somebody moved the object (or a parent) and the body must follow.
        Vec2 lastPos{};
        float lastRot = 0.0f;
    };
    // One per registered Collider2D: what its fixture was built from; a change rebuilds it in
    // place. The fixture's user data points here.
    struct ColliderState {
        Collider2D* collider = nullptr;
        bool wasLive = false;
        uint64_t enableSerial = 0;
        b2Fixture* fixture = nullptr;
        b2Body* hostBody = nullptr;  // the body the fixture hangs on
        b2Body* ownBody = nullptr;   // our own static body, when no Rigidbody2D carries us
        Rigidbody2D* hostRb = nullptr;
        Vec2 builtCenter{};
        float builtAngle = 0.0f;
        Vec2 builtHalf{};
        bool builtTrigger = false;
        float builtFriction = 0.0f;
        float builtBounciness = 0.0f;
        int builtLayer = 0;
        Vec2 lastPos{};
        float lastRot = 0.0f;
    };
    // The box a collider asks for, in its host body's frame.
    struct BoxShape {
        Vec2 center{};
        float angle = 0.0f;
        Vec2 half{};
        int layer = 0;
    };
    struct ContactEvent {
        Ref<Collider2D> a, b;
        bool trigger = false;
        Vec2 normal{};  // from a towards b
        int pointCount = 0;
        Vec2 points[2]{};
        Vec2 velocityA{}, velocityB{};
    };

    PhysicsWorld();
    void ResetRun();
    void RecreateWorld();

    BodyState* StateOf(const Rigidbody2D& rb);
    const BodyState* StateOf(const Rigidbody2D& rb) const;
    ColliderState* StateOf(const Collider2D& c);
    const ColliderState* StateOf(const Collider2D& c) const;
    Rigidbody2D* HostOf(const Collider2D& c) const;
    uint64_t NextEnableSerial() { return ++_enableSerialCounter; }
    bool IsLocked() const;

    void Sync(bool beforeStep);
    void SyncBody(BodyState& s);
    void CreateBody(BodyState& s, Vec2 pos, float rot, bool live);
    void ApplySettings(BodyState& s);
    void SyncCollider(ColliderState& s);
    BoxShape ShapeOf(const Collider2D& c, const GameObject* hostObject) const;
    b2Body* OwnBody(ColliderState& s);
    void CreateFixture(ColliderState& s, b2Body* target, Rigidbody2D* host, const BoxShape& shape);
    void UpdateFixture(ColliderState& s, b2Body* target, Rigidbody2D* host, const BoxShape& shape);
    void RemoveFixture(ColliderState& s);
    void ApplyMass(BodyState& s);
    void ApplyQueuedForces(BodyState& s, bool beforeStep);
    void WriteBack();
    void DispatchContacts();
    void CollectContact(b2Contact* contact);
    void DestroyBody(b2Body* body);
    bool Queryable(const b2Fixture* f, uint32_t layerMask) const;
    bool ShouldCollide(const b2Fixture* a, const b2Fixture* b) const;
    void Deliver(const ContactEvent& e, bool receiverIsA);
    void FlushDoomed();

    std::unique_ptr<Impl> _impl;
    // Records live in the maps (their addresses stay put); the vectors keep registration
    // order, which is the order everything is synced in.
    std::unordered_map<const Rigidbody2D*, BodyState> _bodyIndex;
    std::unordered_map<const Collider2D*, ColliderState> _colliderIndex;
    std::vector<BodyState*> _bodies;
    std::vector<ColliderState*> _colliders;
    // The live bodies that move, in sync order, as the last sync found them.
    std::vector<BodyState*> _writeBack;
    std::vector<ContactEvent> _events;
    // Removed while Box2D was busy; destroyed right after the step, fixtures first.
    std::vector<b2Fixture*> _doomedFixtures;
    std::vector<b2Body*> _doomedBodies;
    uint32_t _ignoreMask[32]{};
    Vec2 _gravity{0.0f, -9.81f};
    bool _queriesHitTriggers = false;
    double _accumulator = 0.0;
    int64_t _stepCount = 0;
    uint64_t _enableSerialCounter = 0;
    int _maxDepth = 0;
    uint64_t _seenDestroyMarks = ~uint64_t{0};
    bool _dispatching = false;
};

}  // namespace eng
