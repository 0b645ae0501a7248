#pragma once
#include <string>
#include <string_view>

#include "game/dishes/Sushi.h"

namespace eng {
struct Sprite;
}

namespace game {

// A roll eaten in three bites, showing the bitten images in between.
class TripleTapHosomaki : public Sushi {
  public:
    static constexpr int kBites = 3;
    static constexpr std::string_view tekkamaki_dir = "Sprites/Tekkamaki/";
    // The roll `name` after `bite` bites (1 .. kBites - 1).
    static const eng::Sprite* BiteSprite(std::string_view name, int bite);

  protected:
    void OnSushiDrag() override {}
    void AfterTap() override;
    void OnStart() override { isHosomaki = true; }
    void OnUpdate() override {}
    void OnSushiPress() override {}
};

}  // namespace game
