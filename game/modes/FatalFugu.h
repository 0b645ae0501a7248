#pragma once
#include "engine/core/Component.h"
#include "game/core/Listener.h"

namespace game {

// The moment a deadly fugu is eaten: the fugu and its skull fill the screen over the rising
// purple, then give way to the death screen. Built with the game scene and hidden; its child 0 is
// the picture, its animator plays states::Show in real time and calls OnAnimationEnd at the end.
class FatalFugu : public eng::Behaviour {
  public:
    void Awake() override;
    void OnLivesExhausted();

  private:
    bool _shown = false;
};

}  // namespace game
