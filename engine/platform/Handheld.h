#pragma once
#include <cstdint>

namespace eng {

// Device vibration. Desktops have none: the request is counted (tests and the trace read it) and,
// where SDL offers a haptic device, played on it.
class Handheld {
  public:
    static void Vibrate(int milliseconds);
    // Looks for the haptic device now (once a run), so the first vibration in a game does no
    // set-up work; Vibrate does it itself otherwise.
    static void Prepare();
    static uint64_t vibrations() { return _count; }
    static int lastMilliseconds() { return _lastMs; }
    static void ResetCounters() {
        _count = 0;
        _lastMs = 0;
    }

  private:
    static inline void* _haptic = nullptr;  // SDL_Haptic*
    static inline bool _prepared = false;
    static inline uint64_t _count = 0;
    static inline int _lastMs = 0;
};

}  // namespace eng
