#pragma once
#include <array>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "game/input/ISwipeHandler.h"

namespace eng {
class Animator;
class LineRenderer;
}  // namespace eng

namespace game {

class AudioPlayer;

// The title's sliding door: it follows the finger leftwards only, lets a ray of light through the
// gap, flies open when let go far enough to the left and fades into the game. It also lowers
// and raises the options menu and quits on the back key.
class PortaScript : public eng::Behaviour, public ISwipeHandler {
  public:
    static constexpr float kResolutionScale = 0.5f;
    static constexpr float kOpenDistance = 1.0f;  // world units left of the start, strictly more
    static constexpr eng::Vec2 kOpenPosition{-20.0f, 0.0f};
    static constexpr float kTransitionDelay = 0.3f;  // game time after the fling
    static constexpr float kRayPerUnit = 20.0f;      // ray length (each end) and width per unit of gap
    static constexpr float kRayHalfLength = 10.0f;
    static constexpr float kRayMinWidth = 0.00001f;
    static constexpr float kFadeInSpeed = 5.0f;
    static constexpr float kFadeOutSpeed = 1.0f;

    eng::Vec2 initialPosition{};
    eng::Ref<eng::LineRenderer> _lightSource;
    std::array<eng::Vec2, 2> _lightRayPositions{};
    eng::Ref<eng::Animator> optionsMenu;
    eng::Ref<eng::Animator> barSign;
    eng::Ref<AudioPlayer> audioPlayer;
    bool isDragged = false;

    // The title's door while the title is loaded (the bot looks for it).
    static inline PortaScript* current = nullptr;

    void Awake() override { current = this; }
    void OnDestroy() override;
    void Start() override;
    void Update() override;

    void OnDrag(eng::Vec2 newPos, eng::Vec2 offset, eng::Vec2 touchStartPos) override;
    void OnSwipe(float angle, float velocity, eng::Vec2 deltaPos) override;

    void ToggleOptionsMenu();
    void TransitionScene();
    // Into the game without the door, once (the options' "how to play").
    void StartGame();

    bool flungOpen() const { return _flung; }

  private:
    void UpdateLightRay();
    eng::Routine TransitionLater();
    bool _flung = false;
};

}  // namespace game
