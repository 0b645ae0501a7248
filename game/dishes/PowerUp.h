#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "game/input/ISwipeHandler.h"
#include "game/input/ITapHandler.h"

namespace game {

// An item riding the belt that the player may tap, taken from the effect pool and given back
// when it is tapped or leaves the screen.
// Layout: root, child 0 touch area + body + this behaviour, child 1 a drawn part with a body,
// child 2 the particles that run while it is live.
class PowerUp : public eng::Behaviour, public ITapHandler, public ISwipeHandler {
  public:
    static inline int number = 0;
    static constexpr float kSpinImpulse = 3.0f;
    bool destroyIfInvisible = false;
    int id = 0;

    void Start() override;
    void Update() override;
    void OnPress() override {}
    bool isInvisible() const;
    void SwipeAway(float angle, float velocity);

    eng::GameObject* root() const { return gameObject()->parent(); }
    bool touchAreaEnabled() const;
    void SetLive(bool live);  // touch area and particles together
    // Made ready to ride again as a new build would be; Start numbers it again next frame.
    virtual void Renew();
    // Off the belt: back to the pool (or destroyed when not from it).
    void GiveBack();

  protected:
    virtual void OnStart() = 0;
    virtual void OnUpdate() = 0;
};

}  // namespace game
