#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace eng {
struct Sprite;
}

namespace game {

// What the player sees of a plate thrown into the air on its way up. The plate itself leaves the
// screen within a fraction of a second, as its flight and the burst's count need; this picture of
// it, glow and all, rises from the chef's hands out of the top of the view at a pace the eye can
// follow. It touches nothing: no body, no touch area, no random numbers.
class FlightStandIn : public eng::Behaviour {
  public:
    static constexpr float kRiseSeconds = 1.2f;
    static constexpr float kStartScale = 0.6f;
    static constexpr float kTurn = -360.0f;
    static constexpr float kDrift = 0.3f;     // sideways over the rise, as the plate's own throw
    static constexpr float kPastEdge = 0.7f;  // ends this far above the top edge, out of sight
    // The chef throws about four a second: up to five are on their way up at once, and one spare.
    static constexpr size_t kInAirAtOnce = 6;

    // Shows `plateRoot`'s piece (drawn with `sprite`) rising from `from`.
    void Launch(const eng::Sprite* sprite, eng::Vec2 from, const eng::GameObject* plateRoot);
    // Still on its way up for that plate.
    bool Shows(const eng::GameObject* plateRoot) const;
    void Update() override;
    // Where the rise stands `t` of the way through (0 to 1), for a view whose top edge is `top`.
    static eng::Vec2 PositionAt(float t, eng::Vec2 from, float top);

  private:
    eng::Vec2 _from{};
    float _elapsed = 0.0f;
    eng::Ref<const eng::GameObject> _plate;
    void Place(float t);
};

}  // namespace game
