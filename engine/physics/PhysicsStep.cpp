#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace eng {

using physics_detail::FromB2;
using physics_detail::IsLive;
using physics_detail::ToB2;

namespace {

constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Stepping

void PhysicsWorld::Run(Phase) {
    Advance(Time::deltaTime);
}

void PhysicsWorld::Advance(float gameDelta) {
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
        for (BodyState* s : _writeBack) {
            b2Body* b = s->body;
            if (s->depth != d) continue;
            Transform& t = s->rb->gameObject()->transform();
            t.SetPosition(FromB2(b->GetPosition()));
            t.SetRotation(b->GetAngle() * kRad2Deg);
            // Read back what the transform holds, so rounding never looks like a teleport.
            s->lastPos = t.position();
            s->lastRot = t.rotation();
        }
    }
}

void PhysicsWorld::CollectContact(b2Contact* contact) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    const ColliderState* a = Impl::FixtureState(fa);
    const ColliderState* b = Impl::FixtureState(fb);
    if (!a || !b) return;
    ContactEvent e;
    e.a.Reset(a->collider);
    e.b.Reset(b->collider);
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
            col.relativeVelocity = receiverIsA ? e.velocityB - e.velocityA : e.velocityA - e.velocityB;
            col.normal = receiverIsA ? -e.normal : e.normal;
            col.contactCount = e.pointCount;
            for (int p = 0; p < e.pointCount; ++p) col.contacts[p] = e.points[p];
            b->OnCollisionEnter2D(col);
        }
    }
}

}  // namespace eng
