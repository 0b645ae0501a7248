#pragma once
#include <cstdint>

namespace eng {

// Device vibration. Desktops have none: the request is counted (tests and the trace read it) and,
// where SDL offers a haptic device, played on it.
class Handheld {
  public:
    static void Vibrate(int milliseconds);
    static uint64_t vibrations() { return _count; }
    static int lastMilliseconds() { return _lastMs; }
    static void ResetCounters() {
        _count = 0;
        _lastMs = 0;
    }

  private:
    static inline uint64_t _count = 0;
    static inline int _lastMs = 0;
};

}  // namespace eng
