#include "bench/AllocCounter.h"

#include <atomic>
#include <cstddef>

// The executable's own malloc family wins over the C library's for every module of the process;
// each forwards to glibc's entry points after counting.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {
std::atomic<uint64_t> g_allocs{0};
void (*g_hook)() = nullptr;
void Count() {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (g_hook) g_hook();
}
}  // namespace

namespace bench {
uint64_t Allocations() {
    return g_allocs.load(std::memory_order_relaxed);
}
void SetAllocationHook(void (*hook)()) {
    g_hook = hook;
}
}  // namespace bench

extern "C" {
void* malloc(std::size_t n) {
    Count();
    return __libc_malloc(n);
}
void* calloc(std::size_t count, std::size_t n) {
    Count();
    return __libc_calloc(count, n);
}
void* realloc(void* p, std::size_t n) {
    Count();
    return __libc_realloc(p, n);
}
void free(void* p) {
    __libc_free(p);
}
void* memalign(std::size_t alignment, std::size_t n) {
    Count();
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(std::size_t alignment, std::size_t n) {
    Count();
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
    Count();
    void* p = __libc_memalign(alignment, n);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
}
