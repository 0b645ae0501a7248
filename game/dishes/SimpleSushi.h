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
