#pragma once
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

class Collider2D;
class GameObject;
class Rigidbody2D;

// The first thing a ray met. Pointers are valid until the end of the frame at most; keep a Ref
// if you need longer.
struct RaycastHit2D {
    Collider2D* collider = nullptr;
    Rigidbody2D* rigidbody = nullptr;  // the collider's attached body, if any
    GameObject* gameObject = nullptr;  // the body's object, or the collider's own without one
    Vec2 point{};
    Vec2 normal{};
    float distance = 0.0f;
    float fraction = 0.0f;
    explicit operator bool() const { return collider != nullptr; }
};

// Queries and project settings of the one physics world.
class Physics2D {
  public:
    static constexpr uint32_t kAllLayers = 0xffffffffu;
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    static Vec2 gravity();
    static void SetGravity(Vec2 g);

    // Layers 0..31. Ignored pairs neither collide nor report triggers.
    static void IgnoreLayerCollision(int a, int b, bool ignore = true);
    static bool GetIgnoreLayerCollision(int a, int b);

    // Whether queries see triggers. Off by default: touch areas are plain colliders, and a
    // trigger zone lying over a tap target must not swallow the tap.
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool hit);

    // The first collider along the ray within `distance`. A collider that contains the origin
    // is hit at distance 0; if several do, the one enabled most recently wins. Disabled
    // colliders, inactive objects and objects being destroyed are never hit. The layer mask
    // tests the layer of the collider's own object.
    static RaycastHit2D Raycast(Vec2 origin, Vec2 direction, float distance = kInfinity,
                                uint32_t layerMask = kAllLayers);
    // The collider containing the point, chosen as Raycast chooses; null if none.
    static Collider2D* OverlapPoint(Vec2 point, uint32_t layerMask = kAllLayers);
    // Every collider containing the point, by the order they were enabled (the last enabled
    // last). `out` keeps its capacity, so a steady caller does not allocate.
    static void OverlapPointAll(Vec2 point, std::vector<Collider2D*>& out, uint32_t layerMask = kAllLayers);
};

}  // namespace eng
