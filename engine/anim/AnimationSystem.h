#pragma once
#include <cstddef>
#include <vector>

#include "engine/core/World.h"

namespace eng {

class Animator;

// Step 6 of the frame: updates every enabled animator on an active object, in the order the
// animators were created, each on its own clock. Animators register themselves when attached.
class AnimationSystem final : public ISystem {
  public:
    static AnimationSystem& Get();
    // Puts the system into the current world's frame; call it again after Engine::Reset. Calling
    // it twice is harmless. An animator attached while the system is missing asks for it to be
    // installed at the start of the next frame.
    static void Install();
    static bool IsInstalled();

    PhaseSet phases() const override { return PhaseBit(Phase::Animate); }
    void Run(Phase) override { Animate(); }
    void Animate();
    size_t animatorCount() const;

  private:
    friend class Animator;
    AnimationSystem();
    void Register(Animator* a);
    void Unregister(Animator* a);
    void Compact();

    std::vector<Animator*> _animators;  // creation order; nullptr for removed ones until compacted
    int _depth = 0;
    bool _dirty = false;
    bool _installPosted = false;
};

}  // namespace eng
