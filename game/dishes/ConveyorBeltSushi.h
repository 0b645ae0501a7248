#pragma once
#include "game/core/Listener.h"
#include "game/dishes/Sushi.h"

namespace game {

// A plate riding the belt: moves with its steps until taken by a finger.
class ConveyorBeltSushi : public Sushi {
  public:
    bool initialized = false;
    TypedListener<float> conveyorBeltMovedAction;

    void OnConveyorBeltMoved(float step);

  protected:
    void OnSushiDrag() override;
    void AfterTap() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnSushiPress() override {}
};

}  // namespace game
