#pragma once
#include <functional>
#include <mutex>
#include <vector>

namespace eng {

// Completions from other threads (service stand-ins) are posted here and run at the start of the
// next frame on the main thread.
class MainThreadQueue {
  public:
    static void Post(std::function<void()> fn);
    static void Drain();
    static size_t pending();
    static void Clear();

  private:
    static std::mutex& Mutex();
    static std::vector<std::function<void()>>& Items();
};

}  // namespace eng
