#pragma once
#include "engine/core/Component.h"
#include "game/core/Listener.h"

namespace game {

// Fits the main camera to the screen's shape and gives it a short shake when the wooden table
// lands. Screens narrower than 9:16 see more height rather than lose width.
class ScalableCamera : public eng::Behaviour {
  public:
    static constexpr float kReferenceAspect = 0.5625f;  // 9:16
    static constexpr float kReferenceSize = 5.0f;

    TypedListener<void> woodenTableSpawnedAction;

    // Half the visible height for a screen of this width over height.
    static float SizeFor(float aspect);

    void Start() override;
    void LateUpdate() override;
    void OnWoodenTableSpawned();

  private:
    void Fit();
    int _fittedWidth = 0;
    int _fittedHeight = 0;
};

}  // namespace game
