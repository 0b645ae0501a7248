#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "game/input/ITapHandler.h"

namespace eng {
class Animator;
}

namespace game {

class AudioPlayer;

// The death screen's falling writing: passing the zone tagged "trigger" starts the death music
// and its own animation; landing on the "ground" thuds, starts the prompt and switches touches
// on. A tap then fades black to the title.
class StartWritingsGameOver : public eng::Behaviour, public ITapHandler {
  public:
    static constexpr const char* kTriggerTag = "trigger";
    static constexpr const char* kGroundTag = "ground";
    static constexpr float kFadeInSpeed = 3.0f;
    static constexpr float kFadeOutSpeed = 1.0f;

    eng::Ref<eng::GameObject> gameover;
    eng::Ref<eng::GameObject> tocca;
    eng::Ref<eng::Animator> gameoverAnimator;
    eng::Ref<eng::Animator> toccaAnimator;
    eng::Ref<AudioPlayer> audioPlayer;
    eng::Ref<eng::GameObject> touchController;

    // The death screen's writing while that screen is loaded (the bot looks for it).
    static inline StartWritingsGameOver* current = nullptr;

    void Awake() override { current = this; }
    void OnDestroy() override {
        if (current == this) current = nullptr;
    }
    void Start() override;
    void OnTriggerEnter2D(eng::Collider2D& other) override;
    void OnCollisionEnter2D(const eng::Collision2D& collision) override;
    void OnTap() override;
    void OnPress() override {}

    void TransitionScene();
    bool landed() const { return _landed; }

  private:
    bool _landed = false;
};

// Starts the black fade from the death screen to the title.
void FadeHomeFromDeath();

}  // namespace game
