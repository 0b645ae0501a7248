#pragma once
#include <cstdint>

namespace bench {
// Counts every heap allocation of the benchmark process at the C library's level: malloc,
// calloc, realloc, the aligned forms, and through them operator new (the C++ library allocates
// with malloc), so SDL's and the font library's allocations count too.
uint64_t Allocations();
}  // namespace bench
