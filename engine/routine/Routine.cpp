/*
 * Supplies memory for coroutine frames from free lists by size, logs exceptions that escape a
 * routine, and builds the awaiters that routines wait on.
 */
#include "engine/routine/Routine.h"

#include <array>
#include <cstdlib>
#include <new>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace eng {

namespace {
constexpr std::size_t kBucket = 64;
constexpr std::size_t kBuckets = 64;  // frames up to 4 KiB are pooled
struct FreeNode {
    FreeNode* next;
};
std::array<FreeNode*, kBuckets>& FreeLists() {
    static std::array<FreeNode*, kBuckets> lists{};
    return lists;
}
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    // Rounds up to whole 64-byte buckets: 100 bytes gives b = 2, list index 1 and a 128-byte
    // block.
    std::size_t b = (size + kBucket - 1) / kBucket;
    if (b == 0 || b > kBuckets) {
        void* p = std::malloc(size);
        if (!p) throw std::bad_alloc();
        return p;
    }
    auto& head = FreeLists()[b - 1];
    if (head) {
        FreeNode* n = head;
        head = n->next;
        return n;
    }
    void* p = std::malloc(b * kBucket);
    if (!p) throw std::bad_alloc();
    return p;
}

void Routine::promise_type::operator delete(void* p, std::size_t size) noexcept {
    // Must compute the same bucket as operator new, or a block would land in a list of another
    // size.
    std::size_t b = (size + kBucket - 1) / kBucket;
    if (b == 0 || b > kBuckets) {
        std::free(p);
        return;
    }
    auto* n = static_cast<FreeNode*>(p);
    // The link is written into the freed block itself, which stays pooled for reuse and is not
    // returned to the heap.
    n->next = FreeLists()[b - 1];
    FreeLists()[b - 1] = n;
}

void Routine::promise_type::unhandled_exception() {
    try {
        // Rethrown only to learn its type; both handlers swallow it, so it does not reach whoever
        // resumed the routine.
        throw;
    } catch (const std::exception& e) {
        Log::Error("routine ended by an exception: %s", e.what());
    } catch (...) {
        Log::Error("routine ended by an unknown exception");
    }
}

detail::WaitAwaiter NextFrame() {
    return {Routine::WaitKind::NextFrame, 0.0};
}
detail::WaitAwaiter EndOfFrame() {
    return {Routine::WaitKind::EndOfFrame, 0.0};
}
detail::WaitAwaiter WaitForSeconds(float s) {
    // An absolute deadline, fixed when this is called: 2 seconds asked at time 10 gives 12.
    return {Routine::WaitKind::GameSeconds, Time::time + s};
}
detail::WaitAwaiter WaitForSecondsRealtime(float s) {
    return {Routine::WaitKind::RealSeconds, Time::unscaledTime + s};
}

}  // namespace eng
