#pragma once
#include "engine/core/World.h"

namespace eng {

// Polls the input back end at the start of every frame (Input::Poll).
class InputSystem final : public ISystem {
  public:
    // Registers with the current World; call again after Engine::Reset, which forgets systems.
    static void Install();
    static void Uninstall();
    void PollInput() override;

  private:
    static InputSystem& Instance();
};

}  // namespace eng
