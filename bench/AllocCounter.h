#pragma once
#include <atomic>
#include <cstdint>

namespace bench {
// Counts every global operator new in the benchmark process.
uint64_t Allocations();
}  // namespace bench
