#pragma once

namespace eng {

// One frame in the engine's fixed order: main-thread queue and input, clocks, physics, Start and
// Update, routines, animation, LateUpdate and rendering, end-of-frame routines, deferred
// destruction, then a pending scene load.
class Engine {
public:
    static void Step(float realDelta);
    // Back to a blank run: no objects, no routines, clocks at zero (tests, and between runs).
    static void Reset();
};

}  // namespace eng
