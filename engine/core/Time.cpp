/*
 * Turns one measured frame length into the three deltas and running totals that the rest of the
 * engine reads, after applying scripted stalls and holds.
 */
#include "engine/core/Time.h"

#include <algorithm>

namespace eng {

void Time::SetHeld(Hold why, bool held) {
    const auto bit = static_cast<uint8_t>(why);
    _holds = held ? static_cast<uint8_t>(_holds | bit) : static_cast<uint8_t>(_holds & ~bit);
}

void Time::Advance(float realDelta) {
    if (_stall >= 0.0f) {
        realDelta = _stall;
        _stall = -1.0f;
    }
    // Written as a negation so that NaN becomes 0 along with negative steps.
    if (!(realDelta >= 0.0f)) realDelta = 0.0f;
    const bool stalled = realDelta > _awayAfter;
    appDeltaTime = stalled || IsHeld(Hold::Away) ? 0.0f : realDelta;
    const float fed = stalled || held() ? 0.0f : realDelta;
    unscaledDeltaTime = fed;
    // With no stall or hold, a 0.5 s frame at scale 1 adds 0.333 to time but 0.5 to unscaledTime.
    deltaTime = std::min(fed, kMaxDeltaTime) * _timeScale;
    time += deltaTime;
    unscaledTime += unscaledDeltaTime;
    ++frameCount;
}

void Time::Reset() {
    deltaTime = unscaledDeltaTime = appDeltaTime = 0.0f;
    time = unscaledTime = 0.0;
    frameCount = 0;
    _timeScale = 1.0f;
    _holds = 0;
    _awayAfter = std::numeric_limits<float>::infinity();
    _stall = -1.0f;
}

}  // namespace eng
