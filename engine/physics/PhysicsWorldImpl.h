/*
 * Defines the Box2D half of the world: the b2World itself and the callback objects Box2D calls
 * into. The filter and listener pass each call on to the owning PhysicsWorld, while the query
 * callbacks gather results in their own fields for whoever started the query. All of them get from
 * a fixture to its collider through the record address in the fixture's user data. Where colliders
 * tie, the higher enable serial wins.
 */
#pragma once
// What the physics world's files share: the Box2D side of the world and the conversions. Only
// for engine/physics.
#include <box2d/box2d.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"

namespace eng {

namespace physics_detail {

inline b2Vec2 ToB2(Vec2 v) {
    return {v.x, v.y};
}
inline Vec2 FromB2(const b2Vec2& v) {
    return {v.x, v.y};
}

// A component marked for destruction can still be enabled, so both are tested.
inline bool IsLive(const Component& c) {
    return c.isActiveAndEnabled() && !c.IsDestroying();
}

}  // namespace physics_detail

struct PhysicsWorld::Impl {
    // The record a fixture was built for; null once its collider has gone.
    static const ColliderState* FixtureState(const b2Fixture* f) {
        // The cast is there because GetUserData is not const; nothing is written through it.
        return reinterpret_cast<const ColliderState*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
    }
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
            // -1 tells Box2D to pass over this fixture and leave the ray's length as it is; 0
            // would end the cast.
            if (!owner->Queryable(f, mask)) return -1.0f;
            const ColliderState* c = FixtureState(f);
            // Testing best first lets a hit at exactly 1.0 count and keeps the tie test from
            // reading a null record. After a hit at 0.5 with serial 2, another at 0.5 with serial
            // 3 replaces it, but one with serial 1 does not.
            if (!best || fraction < bestFraction ||
                (fraction == bestFraction && c->enableSerial > best->enableSerial)) {
                best = c;
                bestFraction = fraction;
                bestPoint = physics_detail::FromB2(point);
                bestNormal = physics_detail::FromB2(normal);
            }
            // Cuts the ray off at this hit, so Box2D can skip whatever lies farther away.
            return fraction;
        }
        const PhysicsWorld* owner;
        uint32_t mask;
        const ColliderState* best = nullptr;
        float bestFraction = 1.0f;
        Vec2 bestPoint{}, bestNormal{};
    };
    class PointCallback : public b2QueryCallback {
      public:
        PointCallback(const PhysicsWorld* o, uint32_t m, b2Vec2 p) : owner(o), mask(m), point(p) {}
        bool ReportFixture(b2Fixture* f) override {
            // Box2D reports fixtures by bounding box, so TestPoint makes the exact check.
            // Returning true keeps the query going; false would stop it at the first candidate.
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

    class AllPointsCallback : public b2QueryCallback {
      public:
        AllPointsCallback(const PhysicsWorld* o, uint32_t m, b2Vec2 p, std::vector<Collider2D*>& out)
            : owner(o), mask(m), point(p), found(out) {}
        bool ReportFixture(b2Fixture* f) override {
            if (!owner->Queryable(f, mask) || !f->TestPoint(point)) return true;
            Collider2D* c = FixtureState(f)->collider;
            // Entries the caller already had in the vector count as found too, since nothing here
            // clears it.
            if (std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
            return true;
        }
        const PhysicsWorld* owner;
        uint32_t mask;
        b2Vec2 point;
        std::vector<Collider2D*>& found;
    };

    // The world stays null until RecreateWorld fills it.
    explicit Impl(PhysicsWorld* o) : filter(o), listener(o) {}
    Filter filter;
    Listener listener;
    // Declared last so it is destroyed first, while the filter and listener it points to still
    // exist.
    std::unique_ptr<b2World> world;
};

}  // namespace eng
