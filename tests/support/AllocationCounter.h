#pragma once

namespace test {

// Counts heap allocations while alive, in a test program linked with sushi_test_alloc (which
// replaces the global allocator of that program only).
class AllocationCounter {
  public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;
    long count() const;
};

}  // namespace test
