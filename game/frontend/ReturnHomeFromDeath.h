#pragma once
#include "engine/core/Component.h"
#include "game/input/ITapHandler.h"

namespace game {

// The death screen's backdrop: a tap beside the writing fades home as a tap on it does.
class ReturnHomeFromDeath : public eng::Behaviour, public ITapHandler {
  public:
    void OnTap() override;
    void OnPress() override {}
    void TransitionScene();
};

}  // namespace game
