#pragma once
#include <functional>
#include <vector>

#include "engine/ui/Image.h"

namespace eng {

// An image that can be tapped. A touch that begins on it is claimed (the game does not see
// it); the click fires when that finger lifts over the button. While held it shows
// pressedSprite, or its colour times pressedTint. A button that is not interactable ignores
// touches (they reach whatever lies below) and is drawn times disabledTint.
class Button : public Image {
  public:
    Button() { raycastTarget = true; }

    bool interactable = true;
    const Sprite* pressedSprite = nullptr;
    Color pressedTint{0.8f, 0.8f, 0.8f, 1.0f};
    Color disabledTint{0.65f, 0.65f, 0.65f, 1.0f};

    void AddClickHandler(std::function<void()> handler) { _handlers.push_back(std::move(handler)); }
    void ClearClickHandlers() { _handlers.clear(); }
    // For a button built ahead whose handlers are added mid-game.
    void ReserveClickHandlers(size_t n) { _handlers.reserve(n); }
    size_t clickHandlerCount() const { return _handlers.size(); }
    // A finished tap: runs the handlers when the button is interactable and shown.
    void Click();

    bool isPressed() const { return _pressed; }
    void SetPressed(bool pressed) { _pressed = pressed; }

  protected:
    const Sprite* drawnSprite() const override;
    Color drawnColor() const override;
    void OnActivityChanged() override;

  private:
    std::vector<std::function<void()>> _handlers;
    bool _pressed = false;
};

}  // namespace eng
