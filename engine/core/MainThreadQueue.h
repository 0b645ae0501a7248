#pragma once
#include <mutex>
#include <vector>

#include "engine/core/InlineFunction.h"

namespace eng {

// Completions from other threads (service stand-ins) are posted here and run at the start of the
// next frame on the main thread. A posted call is kept inline, so posting allocates nothing
// while the queue has room.
class MainThreadQueue {
  public:
    using Call = InlineFunction<void(), 48>;
    static void Post(Call fn);
    static void Drain();
    static size_t pending();
    static void Clear();

  private:
    static std::mutex& Mutex();
    static std::vector<Call>& Items();
};

}  // namespace eng
