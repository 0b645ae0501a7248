#pragma once
#include "engine/core/Object.h"
#include "game/dishes/Sushi.h"

namespace game {

class FlightStandIn;

// A plate thrown up out of the screen; it comes back down from above and is eaten the moment a
// finger lands on it.
class FlyingSushi : public Sushi {
  public:
    static constexpr eng::Vec2 kReentryPoint{0.4f, 9.63f};
    bool wentOutOfScreen = false;
    // The picture that shows its rise to the player, while it does.
    eng::Ref<FlightStandIn> standIn;
    bool RiseShown() const;

  protected:
    void OnSushiDrag() override {}
    void AfterTap() override {}
    void OnStart() override {
        isTapEnabled = false;
        destroyIfInvisible = false;
    }
    void OnUpdate() override;
    void OnSushiPress() override;
};

}  // namespace game
