#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "game/core/Listener.h"
#include "game/input/ITapHandler.h"

namespace eng {
class Animator;
class BoxCollider2D;
class Text;
}  // namespace eng

namespace game {

// One of the chef's speech boxes. It slides in, waits for a tap, slides out and removes itself;
// `onOut` hears when it starts to leave, so the next step of the lesson can begin meanwhile.
// Layout: root (animator, touch area, this), child 0 the box, its child 0 the text.
class DialogManager : public eng::Behaviour, public ITapHandler {
  public:
    TypedListener<void> onOut;

    void Awake() override;
    void OnDialogInScene();
    void OnTap() override;
    void OnPress() override {}
    void OnDialogOutStart();
    void OnDialogOut();

    eng::Text* text() const;
    // Takes the place of a box that is leaving: that one goes at once, this one only changes the
    // words.
    void Replace(DialogManager& leaving);
    // True only between the end of the entrance and the tap.
    bool touchAreaEnabled() const;

  private:
    void Toggle();
    void SetTouchAreaEnabled(bool enabled);
};

}  // namespace game
