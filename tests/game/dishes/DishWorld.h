#pragma once
#include "content/DishContent.h"
#include "content/GameStateContent.h"
#include "engine/anim/Animator.h"
#include "engine/core/Time.h"
#include "game/dishes/Sushi.h"
#include "game/dishes/SushiFactory.h"
#include "game/input/TouchController.h"
#include "tests/support/GameWorld.h"

namespace test {

// The plate factory with its pool and the touch controller, on the reference screen.
class DishWorld : public GameWorld {
  protected:
    void SetUp() override {
        GameWorld::SetUp();
        content::RegisterDishContent();
        content::RegisterGameStateContent();  // the price label a tap shows
        game::TouchController::dragThreshold = 0.4f;
        factory = Create("SushiFactory")->AddComponent<game::SushiFactory>();
        Create("TouchController")->AddComponent<game::TouchController>();
        Step();
    }
    // Builds a plate as the chef's request would, runs its entrance and makes it touchable as
    // the modes do when it is announced.
    game::Sushi* Serve(const std::string& kind, game::ServingSpot spot, int price, const std::string& name) {
        game::Sushi* s = factory->creator(kind)->CreateSushi(kind, spot, price, name, 1.0f);
        if (!s) return nullptr;
        if (spot != game::ServingSpot::ConveyorBelt) {
            for (int i = 0; i < 120 && s->root()->GetComponent<eng::Animator>()->enabled(); ++i) Step();
            s->SetTouchAreaEnabled(true);
        }
        Step();
        return s;
    }
    eng::Vec2 At(const game::Sushi* s) const { return s->piece()->transform().position(); }
    game::SushiFactory* factory = nullptr;
};

}  // namespace test
