#pragma once
#include "engine/core/Component.h"
#include "game/input/ITapHandler.h"

namespace game {

// Lies over the game while a menu is open so fingers land on nothing else.
class TapOutMenuArea : public eng::Behaviour, public ITapHandler {
  public:
    void OnTap() override {}
    void OnPress() override {}
};

}  // namespace game
