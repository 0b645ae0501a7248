#pragma once
#include "engine/core/World.h"

namespace eng {

// Polls the input back end at the start of every frame (Input::Poll).
class InputSystem final : public ISystem {
  public:
    // Registers with the current World; call again after Engine::Reset, which forgets systems.
    static void Install();
    static void Uninstall();
    PhaseSet phases() const override { return PhaseBit(Phase::PollInput); }
    void Run(Phase) override { PollInput(); }
    void PollInput();

  private:
    static InputSystem& Instance();
};

}  // namespace eng
