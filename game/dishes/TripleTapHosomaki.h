#pragma once
#include <string>

#include "game/dishes/Sushi.h"

namespace game {

// A roll eaten in three bites, showing the bitten images in between.
class TripleTapHosomaki : public Sushi {
  public:
    static constexpr int kBites = 3;
    std::string tekkamaki_dir = "Sprites/Tekkamaki/";

  protected:
    void OnSushiDrag() override {}
    void AfterTap() override;
    void OnStart() override { isHosomaki = true; }
    void OnUpdate() override {}
    void OnSushiPress() override {}
};

}  // namespace game
