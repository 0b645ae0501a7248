#include "engine/physics/Collider2D.h"

#include <box2d/box2d.h>

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"

namespace eng {

Collider2D::~Collider2D() {
    if (_registered) PhysicsWorld::Get().Unregister(this);
}

void Collider2D::OnAttach() {
    PhysicsWorld::Get().Register(this);
}

void Collider2D::OnDetach() {
    if (_registered) PhysicsWorld::Get().Unregister(this);
}

void Collider2D::OnActivityChanged() {
    const bool live = enabled() && gameObject()->activeInHierarchy() && !IsDestroying();
    if (live && !_wasLive) _enableSerial = PhysicsWorld::Get().NextEnableSerial();
    _wasLive = live;
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
    for (GameObject* g = gameObject(); g; g = g->parent()) {
        Rigidbody2D* rb = g->GetComponent<Rigidbody2D>();
        if (rb && rb->_registered) return rb;
    }
    return nullptr;
}

GameObject* Collider2D::bodyObject() const {
    Rigidbody2D* rb = attachedRigidbody();
    return rb ? rb->gameObject() : gameObject();
}

bool Collider2D::OverlapPoint(Vec2 worldPoint) const {
    PhysicsWorld::Get().SyncTransforms();
    if (!_fixture || !_hostBody || !_hostBody->IsEnabled()) return false;
    return _fixture->TestPoint({worldPoint.x, worldPoint.y});
}

}  // namespace eng
