#pragma once
#include <cstdint>

namespace eng {

// The two clocks. Game time is real time clamped to kMaxDeltaTime and scaled by timeScale; real
// time is never clamped. Both are advanced once per frame by the engine.
class Time {
public:
    static constexpr float kMaxDeltaTime = 1.0f / 3.0f;
    static constexpr float fixedDeltaTime = 0.02f;

    static inline float deltaTime = 0.0f;
    static inline float unscaledDeltaTime = 0.0f;
    static inline double time = 0.0;          // game time since start
    static inline double unscaledTime = 0.0;  // real time since start
    static inline int64_t frameCount = 0;

    static float timeScale() { return _timeScale; }
    static void SetTimeScale(float s) { _timeScale = s < 0.0f ? 0.0f : s; }

    static void Advance(float realDelta);
    static void Reset();

private:
    static inline float _timeScale = 1.0f;
};

}  // namespace eng
