#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace game {

// Plates thrown into the air spend most of their flight above the screen. While one is up there a
// marker at the top edge shows where it is, so the player sees the burst go up and knows where
// each plate will come down. The markers are the children of this object, made with the scene.
class SkyMarkers : public eng::Behaviour {
  public:
    static constexpr size_t kMarkers = 14;      // as many as the chef can have in the air at once
    static constexpr float kInset = 1.35f;      // under the top edge, clear of the score and the bar
    static constexpr float kSideMargin = 0.4f;  // and never nearer a side than this
    static constexpr float kFar = 6.0f;         // this far above the edge a marker is at its smallest
    static constexpr float kNearScale = 1.0f;
    static constexpr float kFarScale = 0.55f;

    void LateUpdate() override;
    // Where the marker of a plate at `piece` stands, and how big, in a view of this size; false
    // when the plate is in view (no marker).
    static bool Place(eng::Vec2 piece, eng::Vec2 viewCentre, float halfWidth, float halfHeight, eng::Vec2& at,
                      float& scale);
};

}  // namespace game
