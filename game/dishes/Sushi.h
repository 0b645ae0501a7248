#pragma once
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "game/dishes/ServingSpot.h"
#include "game/input/ISwipeHandler.h"
#include "game/input/ITapHandler.h"

namespace eng {
class BoxCollider2D;
class Rigidbody2D;
class SpriteRenderer;
}  // namespace eng

namespace game {

// One plate: the behaviour on a pooled plate object's sushi piece. It lives for one serving; the
// object lives for the whole game scene. The root (entrance animator) hands its parts over in a
// PlateView: the piece (sprite, touch area, body, this behaviour; the skull under it on deadly
// plates), the plate (sprite, body) and the wasabi smoke.
class Sushi : public eng::Behaviour, public ITapHandler, public ISwipeHandler {
  public:
    static inline int _idGen = 0;
    static constexpr eng::Vec2 kTouchOffset{0.05f, -0.02f};
    static constexpr eng::Vec2 kTouchSize{0.71f, 0.62f};
    static constexpr int kVibrationMs = 50;
    static constexpr float kSpinImpulse = 3.0f;

    int id = 0;
    // Both point into Intern's storage: a plate taken from the pool builds no strings.
    std::string_view name;
    int price = 11;
    std::string_view type;
    // A lasting copy of `s`, one per distinct text for the whole run.
    static std::string_view Intern(std::string_view s);

    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);
    bool hasWasabi = false;
    bool isDeadly = false;
    ServingSpot servingSpot = ServingSpot::None;
    bool isSwipeEnabled = true;
    bool isTapEnabled = true;
    bool destroyIfInvisible = true;
    bool isSwiped = false;
    bool alreadyDragged = false;
    bool isHosomaki = false;
    int tapCounter = 0;
    bool destroyed = false;
    // A finger came down on this serving. The plate object outlives its servings, and a finger that
    // went down on an earlier one must not eat the plate the pool made of it since.
    bool pressed = false;

    // The behaviour of the serving a plate's piece carries now: a reset one stays attached beside
    // the next until the frame ends. Null when the plate is in the pool.
    static Sushi* LiveOn(eng::GameObject* piece);
    // The dish colour of each of the six prices (white for anything else).
    static eng::Color DishColor(int price);

    void Start() override;
    void Update() override;

    void OnTap() override;
    void OnPress() override;
    void OnDrag(eng::Vec2 newPos, eng::Vec2 offset, eng::Vec2 touchStartPos) override;
    void OnSwipe(float angle, float velocity, eng::Vec2 deltaPos) override;

    void SwipeAway(float angle, float velocity);
    void RenderParticleAndPrice();
    // Where a price label starts so that all of it, through its rise, stays in the view and
    // under the bar at the top.
    static constexpr float kPriceLabelHalfWidth = 0.55f;
    static constexpr float kPriceLabelRise = 0.7f;
    static constexpr float kPriceLabelTopMargin = 2.05f;
    static eng::Vec2 PriceLabelAt(eng::Vec2 piece, eng::Vec2 viewMin, eng::Vec2 viewMax);
    // Plates caught in the air are mostly caught in front of the chef: their prices rise in two
    // lanes beside him (even plate numbers to the left, odd to the right) rather than piling on him.
    static constexpr float kAirLabelLane = 1.6f;
    static eng::Vec2 AirLabelPiece(eng::Vec2 piece, int plateNumber);
    void ResetSushi();
    bool isInvisible() const;

    // Parts of the plate object.
    eng::GameObject* root() const { return gameObject()->parent(); }
    eng::GameObject* piece() const { return gameObject(); }
    eng::GameObject* plate() const;
    eng::BoxCollider2D* touchArea() const;
    bool touchAreaEnabled() const;
    void SetTouchAreaEnabled(bool enabled);

  protected:
    virtual void OnSushiDrag() = 0;
    virtual void AfterTap() = 0;
    virtual void OnStart() = 0;
    virtual void OnUpdate() = 0;
    virtual void OnSushiPress() = 0;
    // Reads the "vibration" setting and buzzes when it is 1.
    static void VibrateIfWanted();

  private:
    void StopWasabiSmoke();
};

}  // namespace game
