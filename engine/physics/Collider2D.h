#pragma once
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {

class GameObject;
class Rigidbody2D;

// A touch area or solid shape. It rides on the Rigidbody2D of its own object or of the nearest
// ancestor that has one; without any it sits on a static body of its own that follows the
// transform. Offset and size are in the object's local space (scaled by its lossy scale).
// Shape changes take effect at the next physics sync (the next step or query). The shape as
// Box2D has it is the PhysicsWorld's business; this holds only what a script sets.
class Collider2D : public Component {
  public:
    ~Collider2D() override;

    bool isTrigger() const { return _isTrigger; }
    void SetIsTrigger(bool trigger) { _isTrigger = trigger; }

    Vec2 offset() const { return _offset; }
    void SetOffset(Vec2 offset) { _offset = offset; }

    float friction() const { return _friction; }
    void SetFriction(float f) { _friction = f; }
    float bounciness() const { return _bounciness; }
    void SetBounciness(float b) { _bounciness = b; }

    // Half extents of the box in local units, before scaling.
    virtual Vec2 LocalHalfExtents() const = 0;

    // The body this collider rides on (found now, through the parent chain); null when it has
    // a static body of its own.
    Rigidbody2D* attachedRigidbody() const;
    // The object a hit on this collider is about: the attached body's object, or its own.
    GameObject* bodyObject() const;

    // Whether the world point lies inside the collider as the physics sees it (after a sync).
    bool OverlapPoint(Vec2 worldPoint) const;

    // Grows each time a collider starts taking part (added while active, enabled, activated);
    // ties between overlapping colliders go to the larger value.
    uint64_t enableSerial() const;

  protected:
    void OnAttach() override;
    void OnDetach() override;
    void OnActivityChanged() override;

  private:
    friend class PhysicsWorld;
    // The world's record of this collider while registered, so finding it needs no hashing.
    void* _state = nullptr;
    bool _isTrigger = false;
    Vec2 _offset{};
    float _friction = 0.4f;
    float _bounciness = 0.0f;
};

// What a collision callback receives, named from the receiver's side: `collider`,
// `rigidbody` and `gameObject` are the other party's, `otherCollider` and `otherRigidbody` the
// receiver's own. Pointers are valid during the callback only.
struct Collision2D {
    Collider2D* collider = nullptr;
    Rigidbody2D* rigidbody = nullptr;
    GameObject* gameObject = nullptr;  // the other's body object (or its collider's object)
    Collider2D* otherCollider = nullptr;
    Rigidbody2D* otherRigidbody = nullptr;
    // The other's velocity minus the receiver's, just before the impact.
    Vec2 relativeVelocity{};
    // Points towards the receiver: the direction the other pushes it.
    Vec2 normal{};
    int contactCount = 0;
    Vec2 contacts[2]{};
};

}  // namespace eng
