#include "engine/core/Time.h"

#include <algorithm>

namespace eng {

void Time::Advance(float realDelta) {
    if (realDelta < 0.0f) realDelta = 0.0f;
    unscaledDeltaTime = realDelta;
    deltaTime = std::min(realDelta, kMaxDeltaTime) * _timeScale;
    time += deltaTime;
    unscaledTime += unscaledDeltaTime;
    ++frameCount;
}

void Time::Reset() {
    deltaTime = unscaledDeltaTime = 0.0f;
    time = unscaledTime = 0.0;
    frameCount = 0;
    _timeScale = 1.0f;
}

}  // namespace eng
