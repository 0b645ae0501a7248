#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {
class Animator;
class Graphic;
}  // namespace eng

namespace game {

// The cover that every change of scene goes through: it fades in over the old scene, loads the
// target while the screen is covered, fades out over the new one, announces "FadeOutFinished"
// and goes. Its animation runs in real time, so it also works with the game clock stopped.
// Sits on the root of "Prefabs/SceneFader", whose animator has the bools "FadeIn" and "FadeOut".
class SceneFadeTransition : public eng::Behaviour {
  public:
    // Scene names fit in the room made when the fader is built, so setting one up mid-game
    // allocates nothing.
    static constexpr size_t kSceneNameRoom = 32;
    SceneFadeTransition() { _targetScene.reserve(kSceneNameRoom); }
    std::string _targetScene;
    eng::Color _color{0.0f, 0.0f, 0.0f, 1.0f};
    float speedFadeIn = 1.0f;
    float speedFadeOut = 1.0f;

    void Awake() override;

    // A fader from "Prefabs/SceneFader", set up for one change of scene and not started yet;
    // null (with the template's log line) when the template is missing.
    static SceneFadeTransition* Create(std::string_view targetScene, eng::Color color, float fadeIn,
                                       float fadeOut);

    void StartTransition();
    void OnFadeInEnd();
    void OnFadeOutEnd();

    eng::Animator* animator() const;
    // The first graphic below the root: the cover image.
    eng::Graphic* cover() const;
};

}  // namespace game
