/*
 * Drives the death screen from physics callbacks. Start looks up the two animators and sets the
 * clock running; the tagged zone then starts the music and the first animator, and ground contact
 * enables the second and activates the touch object. A tap ends in FadeHomeFromDeath, which the
 * backdrop's tap shares.
 */
#include "game/frontend/StartWritingsGameOver.h"

#include "engine/anim/Animator.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider2D.h"
#include "game/frontend/AudioPlayer.h"
#include "game/frontend/SceneFadeTransition.h"

namespace game {

void FadeHomeFromDeath() {
    SceneFadeTransition* fader = SceneFadeTransition::Create(
        "TestConcurrentAnimations", {0.0f, 0.0f, 0.0f, 1.0f}, StartWritingsGameOver::kFadeInSpeed,
        StartWritingsGameOver::kFadeOutSpeed);
    // Without a fader nothing starts, and the death screen stays up.
    if (fader) fader->StartTransition();
}

void StartWritingsGameOver::Start() {
    // An unset object leaves its animator reference as it was, and the callbacks below skip a null
    // one.
    if (eng::GameObject* g = gameover.Get()) gameoverAnimator = g->GetComponent<eng::Animator>();
    if (eng::GameObject* t = tocca.Get()) toccaAnimator = t->GetComponent<eng::Animator>();
    // The game scene stopped the clock before the fade; the writing falls in game time.
    eng::Time::SetTimeScale(1.0f);
}

void StartWritingsGameOver::OnTriggerEnter2D(eng::Collider2D& other) {
    eng::GameObject* zone = other.gameObject();
    if (!zone || zone->tag != kTriggerTag) return;
    if (AudioPlayer* ap = audioPlayer.Get()) ap->PlayDeathOST();
    if (eng::Animator* a = gameoverAnimator.Get()) a->SetEnabled(true);
}

void StartWritingsGameOver::OnCollisionEnter2D(const eng::Collision2D& collision) {
    if (!collision.gameObject || collision.gameObject->tag != kGroundTag) return;
    if (AudioPlayer* ap = audioPlayer.Get()) ap->PlayHakaGround();
    if (eng::Animator* a = toccaAnimator.Get()) a->SetEnabled(true);
    if (eng::GameObject* tc = touchController.Get()) tc->SetActive(true);
    _landed = true;
}

void StartWritingsGameOver::OnTap() {
    eng::Time::SetTimeScale(1.0f);
    TransitionScene();
}

void StartWritingsGameOver::TransitionScene() {
    FadeHomeFromDeath();
}

}  // namespace game
