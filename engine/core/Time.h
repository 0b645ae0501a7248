#pragma once
#include <cstdint>
#include <limits>

namespace eng {

// The two clocks. Game time is real time clamped to kMaxDeltaTime and scaled by timeScale; real
// time is never clamped. Both are advanced once per frame by the engine.
//
// While something holds them (the app is away, an advert covers the game) neither clock moves:
// the game stands exactly where it was. A frame longer than awayAfter() counts as time away
// too. appDeltaTime is the frame's real time as the app outside the game lives it: it runs
// under an advert and stops only while the app is away.
class Time {
  public:
    static constexpr float kMaxDeltaTime = 1.0f / 3.0f;
    static constexpr float fixedDeltaTime = 0.02f;
    // What a run treats as a stalled frame (a stopped process, a suspended laptop).
    static constexpr float kAwayFrame = 0.25f;

    enum class Hold : uint8_t { Away = 1, Advert = 2, AdvertReport = 4 };

    static inline float deltaTime = 0.0f;
    static inline float unscaledDeltaTime = 0.0f;
    static inline float appDeltaTime = 0.0f;
    static inline double time = 0.0;          // game time since start
    static inline double unscaledTime = 0.0;  // real time since start
    static inline int64_t frameCount = 0;

    static float timeScale() { return _timeScale; }
    static void SetTimeScale(float s) { _timeScale = s < 0.0f ? 0.0f : s; }

    // Holds are independent: the clocks run again once every reason has let go.
    static void SetHeld(Hold why, bool held);
    static bool IsHeld(Hold why) { return (_holds & static_cast<uint8_t>(why)) != 0; }
    static bool held() { return _holds != 0; }

    // Runs set it to kAwayFrame; a bare engine (tests of clocks and animation) feeds any step.
    static void SetAwayAfter(float seconds) { _awayAfter = seconds; }
    static float awayAfter() { return _awayAfter; }
    // The coming frame lasts this much real time, whatever the loop measured (a scripted stall).
    static void StallNextFrame(float seconds) { _stall = seconds; }

    static void Advance(float realDelta);
    static void Reset();

  private:
    static inline float _timeScale = 1.0f;
    static inline uint8_t _holds = 0;
    static inline float _awayAfter = std::numeric_limits<float>::infinity();
    static inline float _stall = -1.0f;
};

}  // namespace eng
