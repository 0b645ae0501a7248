#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "game/core/Listener.h"
#include "game/input/ITapHandler.h"
#include "game/persistence/TextTable.h"

namespace game {

class Sushi;

// The cup on the counter: counts the plates eaten and, every 20 to 39 of them, asks to be drunk.
class TeaCup : public eng::Behaviour, public ITapHandler {
  public:
    static constexpr int _neededDishesInf = 20;
    static constexpr int _neededDishesSup = 40;
    static constexpr float kJumpForce = 85.0f;  // a hop that stays under the hunger bar

    eng::Ref<eng::GameObject> drinkText;
    int _neededDishes = 0;
    int _accumulatedDishes = 0;
    TextTable uiText;

    void Awake() override;
    void ParseDialogues();
    void OnSushiTapped(Sushi* plate);
    void OnWoodenTableSpawned();
    void ShowDrinkText();
    void RemoveDrinkText();
    bool requestShown() const { return static_cast<bool>(drinkText); }
    void OnTap() override;
    void OnPress() override {}
    void onRefillEnd();
    void onDrinkEnd();
};

}  // namespace game
