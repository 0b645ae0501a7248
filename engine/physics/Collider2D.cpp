/*
 * Reports a collider's attach, detach and activity changes to the PhysicsWorld and passes queries
 * on to it; the body is searched for on each call rather than stored.
 */
#include "engine/physics/Collider2D.h"

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"

namespace eng {

Collider2D::~Collider2D() {
    // A collider can be destroyed when no world exists, so that is asked before Get.
    if (PhysicsWorld::Exists()) PhysicsWorld::Get().Unregister(*this);
}

void Collider2D::OnAttach() {
    PhysicsWorld::Get().Register(*this);
}

void Collider2D::OnDetach() {
    PhysicsWorld::Get().Unregister(*this);
}

void Collider2D::OnActivityChanged() {
    PhysicsWorld::Get().ActivityChanged(*this);
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
    const PhysicsWorld& pw = PhysicsWorld::Get();
    for (GameObject* g = gameObject(); g; g = g->parent()) {
        Rigidbody2D* rb = g->GetComponent<Rigidbody2D>();
        // A body the world has not registered is passed over, and the search goes on with the
        // parent.
        if (rb && pw.IsRegistered(*rb)) return rb;
    }
    return nullptr;
}

GameObject* Collider2D::bodyObject() const {
    Rigidbody2D* rb = attachedRigidbody();
    return rb ? rb->gameObject() : gameObject();
}

bool Collider2D::OverlapPoint(Vec2 worldPoint) const {
    return PhysicsWorld::Get().ColliderContains(*this, worldPoint);
}

uint64_t Collider2D::enableSerial() const {
    return PhysicsWorld::Get().EnableSerial(*this);
}

}  // namespace eng
