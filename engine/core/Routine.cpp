#include "engine/core/Routine.h"

#include <cstddef>
#include <cstdlib>
#include <new>

#include "engine/core/BlockPool.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace eng {

namespace {
// Room for the frames of every routine a busy game has going at once, made with the program.
constexpr std::size_t kFrameRoom = std::size_t{64} << 10;  // a busy game uses about 1 KiB
alignas(BlockPool::kAlign) std::byte g_frameRegion[kFrameRoom];
constinit BlockPool g_frames("routine frames", g_frameRegion, kFrameRoom);
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    void* p = g_frames.Take(size);
    if (!p) p = std::malloc(size);  // larger than any pooled block
    if (!p) throw std::bad_alloc();
    return p;
}

void Routine::promise_type::operator delete(void* p, std::size_t size) noexcept {
    if (size > BlockPool::kMaxBlock)
        std::free(p);
    else
        g_frames.Give(p, size);
}

void Routine::promise_type::unhandled_exception() {
    try {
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
    return {Routine::WaitKind::GameSeconds, Time::time + s};
}
detail::WaitAwaiter WaitForSecondsRealtime(float s) {
    return {Routine::WaitKind::RealSeconds, Time::unscaledTime + s};
}

}  // namespace eng
