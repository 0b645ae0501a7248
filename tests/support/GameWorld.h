#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/input/ScriptedInputBackend.h"
#include "tests/support/TestWorld.h"

namespace test {

// A blank engine with physics, animation and scripted fingers, the 1080 × 1920 reference screen
// and the game's assets: enough to run real templates and scenes without a window.
class GameWorld : public TestWorld {
  public:
    // Records every raise of the named events (name and payload object).
    struct Heard {
        std::string name;
        const void* object;
    };

  protected:
    void SetUp() override;
    void TearDown() override;

    // One finger event delivered in the next frame, which is then run.
    void Finger(int id, eng::TouchPhase phase, eng::Vec2 world);
    void Press(eng::Vec2 world, int id = 0) { Finger(id, eng::TouchPhase::Began, world); }
    void MoveTo(eng::Vec2 world, int id = 0) { Finger(id, eng::TouchPhase::Moved, world); }
    void Release(eng::Vec2 world, int id = 0) { Finger(id, eng::TouchPhase::Ended, world); }
    void Tap(eng::Vec2 world, int id = 0) {
        Press(world, id);
        Release(world, id);
    }
    // Press, a few moves along the way, release at the end.
    void Swipe(eng::Vec2 from, eng::Vec2 to, int id = 0, int steps = 4);
    void BackKey();

    void Listen(const std::vector<std::string>& names);
    std::vector<Heard> heard;
    int Count(const std::string& name) const;
    // The payload object of the last raise of `name` heard; nullptr when none was.
    const void* Last(const std::string& name) const;

    eng::ScriptedInputBackend input;
};

}  // namespace test
