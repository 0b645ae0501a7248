#pragma once

namespace eng {

// One frame in the engine's fixed order: main-thread queue and input, clocks, physics, the audio
// clock and UI touches, Start and Update, routines, animation and particles, LateUpdate and
// rendering, end-of-frame routines, deferred destruction, sound output, then a pending scene
// load. The engine systems' phases (Phase) run here and nowhere else.
class Engine {
  public:
    static void Step(float realDelta);
    // Back to a blank run: no objects, no routines, clocks at zero (tests, and between runs).
    static void Reset();
};

}  // namespace eng
