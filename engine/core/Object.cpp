/*
 * Recycles the memory of objects and their life tokens through free lists, one per size class,
 * under one mutex. Take pops a block of the class or asks the heap; Give pushes it back and must
 * be told the same size. Listed blocks stay for reuse and are not returned to the heap.
 */
#include "engine/core/Object.h"

#include <mutex>
#include <new>
#include <vector>

namespace eng {

namespace {

// Free blocks by size, in steps of 16 bytes up to kLargest; bigger ones go to the heap as usual.
constexpr std::size_t kStep = 16;
constexpr std::size_t kLargest = 4096;

// Written into the freed block itself, so the lists need no memory of their own.
struct FreeBlock {
    FreeBlock* next;
};

struct Recycler {
    std::mutex lock;
    FreeBlock* lists[kLargest / kStep + 1] = {};
};
Recycler& TheRecycler() {
    static Recycler* r = new Recycler();  // never destroyed: objects may die after main
    return *r;
}

void* Take(std::size_t size) {
    // Rounds up: 40 bytes give class 3, a block of 48.
    const std::size_t cls = (size + kStep - 1) / kStep;
    if (cls * kStep > kLargest) return ::operator new(size);
    Recycler& r = TheRecycler();
    {
        std::lock_guard<std::mutex> g(r.lock);
        if (FreeBlock* b = r.lists[cls]) {
            r.lists[cls] = b->next;
            return b;
        }
    }
    // Asks for the full class size, since the block may later serve a larger request of the same
    // class.
    return ::operator new(cls* kStep);
}

void Give(void* p, std::size_t size) noexcept {
    if (!p) return;
    const std::size_t cls = (size + kStep - 1) / kStep;
    if (cls * kStep > kLargest) {
        ::operator delete(p);
        return;
    }
    Recycler& r = TheRecycler();
    std::lock_guard<std::mutex> g(r.lock);
    auto* b = static_cast<FreeBlock*>(p);
    b->next = r.lists[cls];
    r.lists[cls] = b;
}

// The life tokens' shared blocks are recycled the same way.
template <typename T>
struct TokenAllocator {
    using value_type = T;
    TokenAllocator() = default;
    template <typename U>
    TokenAllocator(const TokenAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(Take(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { Give(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const TokenAllocator<U>&) const {
        return true;
    }
    template <typename U>
    bool operator!=(const TokenAllocator<U>&) const {
        return false;
    }
};

}  // namespace

Object::Object() : _life(std::allocate_shared<LifeToken>(TokenAllocator<LifeToken>())) {}
void Object::ReserveLives(std::size_t n) {
    std::vector<std::shared_ptr<LifeToken>> spare;
    spare.reserve(n);
    // All n are held at once; freeing each in turn would just reuse one block.
    for (std::size_t i = 0; i < n; ++i)
        spare.push_back(std::allocate_shared<LifeToken>(TokenAllocator<LifeToken>()));
}

Object::~Object() {
    // Derived destructors have run by now, so refs still read as alive during those.
    _life->alive = false;
}

void* Object::operator new(std::size_t size) {
    return Take(size);
}
// With the virtual destructor, size is that of the most derived type even when deleting through a
// base pointer.
void Object::operator delete(void* p, std::size_t size) noexcept {
    Give(p, size);
}

}  // namespace eng
