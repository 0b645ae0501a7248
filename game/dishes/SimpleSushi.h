#pragma once
#include "game/dishes/Sushi.h"

namespace game {

// Counter and table plates: eaten with one tap.
class SimpleSushi : public Sushi {
  protected:
    void OnSushiDrag() override {}
    void AfterTap() override;
    void OnStart() override {}
    void OnUpdate() override {}
    void OnSushiPress() override {}
};

}  // namespace game
