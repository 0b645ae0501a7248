#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {

enum class RigidbodyType2D { Dynamic, Kinematic, Static };

// Force: acts for exactly one physics step (the next one), so it changes the velocity by
// F * fixedDeltaTime / mass. Impulse: changes the velocity at once by F / mass.
enum class ForceMode2D { Force, Impulse };

// A Box2D body driven by its object's transform: transform writes teleport it, and each physics
// step writes a moving body's pose back. Units: kg, world units, degrees, degrees per second.
// The body exists from the first physics sync after attachment; it is disabled while the
// component is disabled or the object is inactive, and it loses its velocity when that happens
// (a pooled object comes back at rest). The body itself, its motion before it exists and the
// forces queued for it are the PhysicsWorld's; this holds only what a script sets.
class Rigidbody2D : public Component {
  public:
    ~Rigidbody2D() override;

    RigidbodyType2D bodyType() const { return _type; }
    void SetBodyType(RigidbodyType2D type);

    float gravityScale() const { return _gravityScale; }
    void SetGravityScale(float scale);

    float mass() const { return _mass; }
    void SetMass(float kg);

    // Rotational inertia about the centre of mass. By default it follows from the colliders
    // riding on the body (a 1 x 1 box when there are none); SetInertia(x > 0) overrides that,
    // SetInertia(0) goes back to automatic.
    float inertia() const;
    void SetInertia(float inertia);
    // What SetInertia asked for; 0 when automatic.
    float inertiaOverride() const { return _inertiaOverride; }

    float linearDrag() const { return _linearDrag; }
    void SetLinearDrag(float drag);
    float angularDrag() const { return _angularDrag; }
    void SetAngularDrag(float drag);

    bool freezeRotation() const { return _freezeRotation; }
    void SetFreezeRotation(bool freeze);

    Vec2 velocity() const;
    void SetVelocity(Vec2 v);
    // Degrees per second, counter-clockwise positive.
    float angularVelocity() const;
    void SetAngularVelocity(float degPerSecond);

    // The body's pose as the last step left it (the transform, before the first step).
    Vec2 position() const;
    float rotation() const;

    void AddForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);
    // A torque impulse changes the angular velocity by torque / inertia radians per second.
    void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);

    // Taking part in the simulation right now.
    bool isSimulated() const;

  protected:
    void OnAttach() override;
    void OnDetach() override;
    void OnActivityChanged() override;

  private:
    friend class PhysicsWorld;
    // The world's record of this body while registered, so finding it needs no hashing.
    void* _state = nullptr;
    RigidbodyType2D _type = RigidbodyType2D::Dynamic;
    float _gravityScale = 1.0f;
    float _mass = 1.0f;
    float _inertiaOverride = 0.0f;
    float _linearDrag = 0.0f;
    float _angularDrag = 0.05f;
    bool _freezeRotation = false;
};

}  // namespace eng
