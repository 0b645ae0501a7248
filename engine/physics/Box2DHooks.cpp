// Box2D 2.4 reaches its timer and its allocator through the dynamic linker, so the definitions
// here take the place of its own. A Box2D that renames them would silently keep its own: the
// physics tests check that both still take effect.
#include "engine/physics/Box2DHooks.h"

#include <box2d/box2d.h>

#include <cstddef>
#include <cstdlib>

#include "engine/core/BlockPool.h"

// Box2D times every step for a profile (b2World::GetProfile) that nothing here reads, asking the
// system clock about twenty times a step: a fifth of a headless run. The library calls its timer
// through the dynamic linker, so these definitions take its place; they never read a clock. Box2D
// uses the timer for nothing else, so the simulation is unchanged.
b2Timer::b2Timer() {
    Reset();
}
void b2Timer::Reset() {
#if defined(__linux__) || defined(__APPLE__)
    m_start_sec = 0;
    m_start_usec = 0;
#endif
}
float b2Timer::GetMilliseconds() const {
    return 0.0f;
}

// Box2D grows its proxy tree, pair and move buffers and block chunks with b2Alloc whenever a game
// reaches a new high of bodies or contacts, which may be minutes in. It reaches its allocator the
// same way as its timer, so its blocks come from a pool made with the program instead. Where its
// memory lies changes nothing it computes. (The browser build links Box2D statically, with its
// own definitions.)
#ifndef __EMSCRIPTEN__
namespace {
constexpr size_t kBox2DRoom = size_t{1} << 20;  // a game uses about 140 KiB
alignas(eng::BlockPool::kAlign) std::byte g_box2dRegion[kBox2DRoom];
constinit eng::BlockPool g_box2dBlocks("physics", g_box2dRegion, kBox2DRoom);
// Each block starts with its size: Box2D gives it back without one.
struct alignas(eng::BlockPool::kAlign) BlockHead {
    size_t bytes;
};
}  // namespace

void* b2Alloc_Default(int32 size) {
    const size_t bytes = sizeof(BlockHead) + static_cast<size_t>(size > 0 ? size : 0);
    void* p = bytes > eng::BlockPool::kMaxBlock ? std::malloc(bytes) : g_box2dBlocks.Take(bytes);
    if (!p) return nullptr;
    auto* head = static_cast<BlockHead*>(p);
    head->bytes = bytes;
    return head + 1;
}

void b2Free_Default(void* mem) {
    if (!mem) return;
    BlockHead* head = static_cast<BlockHead*>(mem) - 1;
    if (head->bytes > eng::BlockPool::kMaxBlock)
        std::free(head);
    else
        g_box2dBlocks.Give(head, head->bytes);
}
#endif

namespace eng::box2d_hooks {

bool InPool(const void* p) {
#ifndef __EMSCRIPTEN__
    const auto* b = static_cast<const std::byte*>(p);
    return b >= g_box2dRegion && b < g_box2dRegion + kBox2DRoom;
#else
    (void)p;
    return false;
#endif
}

bool Linked() {
    return true;
}

}  // namespace eng::box2d_hooks
