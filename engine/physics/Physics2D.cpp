/*
 * Forwards static calls for gravity, layer rules, trigger visibility, rays and point tests to the
 * single PhysicsWorld, so that callers need no instance and no state is kept here.
 */
#include "engine/physics/Physics2D.h"

#include "engine/physics/PhysicsWorld.h"

namespace eng {

Vec2 Physics2D::gravity() {
    // Get builds the world on first use, so even reading a setting can create it.
    return PhysicsWorld::Get().gravity();
}
void Physics2D::SetGravity(Vec2 g) {
    PhysicsWorld::Get().SetGravity(g);
}

void Physics2D::IgnoreLayerCollision(int a, int b, bool ignore) {
    PhysicsWorld::Get().IgnoreLayerCollision(a, b, ignore);
}
bool Physics2D::GetIgnoreLayerCollision(int a, int b) {
    return PhysicsWorld::Get().GetIgnoreLayerCollision(a, b);
}

bool Physics2D::queriesHitTriggers() {
    return PhysicsWorld::Get().queriesHitTriggers();
}
void Physics2D::SetQueriesHitTriggers(bool hit) {
    PhysicsWorld::Get().SetQueriesHitTriggers(hit);
}

// Brings transform changes into the world first, so a ray sees objects moved earlier in the same
// frame.
RaycastHit2D Physics2D::Raycast(Vec2 origin, Vec2 direction, float distance, uint32_t layerMask) {
    return PhysicsWorld::Get().Raycast(origin, direction, distance, layerMask);
}

Collider2D* Physics2D::OverlapPoint(Vec2 point, uint32_t layerMask) {
    return PhysicsWorld::Get().OverlapPoint(point, layerMask);
}

void Physics2D::OverlapPointAll(Vec2 point, std::vector<Collider2D*>& out, uint32_t layerMask) {
    PhysicsWorld::Get().OverlapPointAll(point, out, layerMask);
}

}  // namespace eng
