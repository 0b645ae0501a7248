/*
 * Hands out blocks rounded up to size classes. Take tries the class's free list, then carves from
 * the pool's remaining space, then turns to the heap; Give puts a block on its class's list for
 * the next Take.
 */
#include "engine/core/BlockPool.h"

#include <bit>
#include <cstdlib>

#include "engine/core/Log.h"

namespace eng {

namespace {
constexpr size_t kSmallStep = 16;
constexpr size_t kSmallClasses = 16;
constexpr size_t kSmallMax = kSmallStep * kSmallClasses;  // 256
constexpr int kSmallOctave = 8;                           // log2(kSmallMax)
}  // namespace

// Up to 256 bytes classes are 16 apart; above that each doubling is split into four. For 300
// bytes, octave is 8, quarter 64 and q 1, giving class 16, which ClassBytes turns into 320.
size_t BlockPool::ClassOf(size_t bytes) {
    if (bytes <= kSmallMax) return bytes == 0 ? 0 : (bytes - 1) / kSmallStep;
    const int octave = std::bit_width(bytes - 1) - 1;  // 2^octave < bytes <= 2^(octave + 1)
    const size_t base = size_t{1} << octave, quarter = base / 4;
    const size_t q = (bytes - base + quarter - 1) / quarter;  // 1..4
    return kSmallClasses + static_cast<size_t>(octave - kSmallOctave) * 4 + (q - 1);
}

size_t BlockPool::ClassBytes(size_t cls) {
    if (cls < kSmallClasses) return (cls + 1) * kSmallStep;
    const size_t octave = kSmallOctave + (cls - kSmallClasses) / 4, q = (cls - kSmallClasses) % 4 + 1;
    return (size_t{1} << octave) + q * (size_t{1} << (octave - 2));
}

void* BlockPool::Take(size_t bytes) {
    if (bytes > kMaxBlock) return nullptr;
    const size_t cls = ClassOf(bytes);
    if (FreeBlock* b = _free[cls]) {
        _free[cls] = b->next;
        return b;
    }
    const size_t size = ClassBytes(cls);
    if (static_cast<size_t>(_end - _next) >= size) {
        void* b = _next;
        _next += size;
        _carved += size;
        return b;
    }
    if (!_spilled) {
        _spilled = true;
        Log::Warning("%s: its pool of %zu KiB is used up; further blocks come from the heap", _name,
                     (_carved + static_cast<size_t>(_end - _next)) / 1024);
    }
    return std::aligned_alloc(kAlign, size);
}

// The link is written into the block itself, overwriting its start. `bytes` must fall in the class
// it was taken with, or a later Take could return too small a block.
void BlockPool::Give(void* block, size_t bytes) {
    if (!block) return;
    const size_t cls = ClassOf(bytes);
    auto* b = static_cast<FreeBlock*>(block);
    b->next = _free[cls];
    _free[cls] = b;
}

}  // namespace eng
