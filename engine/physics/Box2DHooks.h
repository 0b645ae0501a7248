#pragma once

namespace eng::box2d_hooks {

// True when `p` lies in the pool Box2D's allocator hook hands out: the hook took effect.
bool InPool(const void* p);
// Called by the physics world, so the hooks are always linked where Box2D is used (a static
// library's file that nothing names would be left out, and Box2D would keep its own).
bool Linked();

}  // namespace eng::box2d_hooks
