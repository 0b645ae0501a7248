#pragma once
#include <array>
#include <cstddef>

namespace eng {

// Blocks of a few dozen sizes carved from one region given once, each kept for its size when
// given back: once the region is there, taking and giving back never touches the heap. Sizes go
// by 16 bytes up to 256, then by quarter octaves up to kMaxBlock. A used-up region is logged
// once and further blocks come from the heap (and are kept for their size in turn).
// For the main thread only.
class BlockPool {
  public:
    static constexpr size_t kAlign = 16;
    static constexpr size_t kMaxBlock = size_t{1} << 20;

    // `name` is for the log line; the region must outlive the pool.
    constexpr BlockPool(const char* name, std::byte* region, size_t bytes)
        : _name(name), _next(region), _end(region + bytes) {}
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // A block of at least `bytes` (aligned to kAlign); nullptr above kMaxBlock or when the heap
    // is out too. Give it back with the same size.
    void* Take(size_t bytes);
    void Give(void* block, size_t bytes);

    // The size class a request lands in, and how large its blocks are.
    static size_t ClassOf(size_t bytes);
    static size_t ClassBytes(size_t cls);
    static constexpr size_t kClasses = 16 + 4 * 12;  // 16 B..256 B, then 256 B..1 MiB

    size_t carved() const { return _carved; }  // bytes of the region handed out so far
    bool spilled() const { return _spilled; }

  private:
    struct FreeBlock {
        FreeBlock* next;
    };
    const char* _name;
    std::byte* _next;
    std::byte* _end;
    size_t _carved = 0;
    bool _spilled = false;
    std::array<FreeBlock*, kClasses> _free{};
};

}  // namespace eng
