#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/physics/Physics2D.h"

class b2Body;
class b2Fixture;
class b2Contact;

namespace eng {

class Collider2D;
class Rigidbody2D;

// The one Box2D world. Each frame it runs fixed steps of Time::fixedDeltaTime of game time;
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

    void Physics(float gameDelta) override;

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

private:
    friend class Rigidbody2D;
    friend class Collider2D;
    struct Impl;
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

    void Register(Rigidbody2D* rb);
    void Unregister(Rigidbody2D* rb);
    void Register(Collider2D* c);
    void Unregister(Collider2D* c);
    uint64_t NextEnableSerial() { return ++_enableSerialCounter; }
    bool IsLocked() const;

    void Sync(bool beforeStep);
    void SyncBody(Rigidbody2D& rb);
    void SyncCollider(Collider2D& c);
    void RemoveFixture(Collider2D& c);
    void ApplyMass(Rigidbody2D& rb);
    void ApplyForces(Rigidbody2D& rb);
    void WriteBack();
    void DispatchContacts();
    void CollectContact(b2Contact* contact);
    void DestroyBody(b2Body* body);
    bool Queryable(const b2Fixture* f, uint32_t layerMask) const;
    bool ShouldCollide(const b2Fixture* a, const b2Fixture* b) const;
    void Deliver(const ContactEvent& e, bool receiverIsA);
    void FlushDoomed();

    std::unique_ptr<Impl> _impl;
    std::vector<Rigidbody2D*> _bodies;
    std::vector<Collider2D*> _colliders;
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
    bool _dispatching = false;
};

}  // namespace eng
