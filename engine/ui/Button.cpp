/*
 * Runs the click handlers of a button and picks its sprite and tint from the interactable and
 * pressed states.
 */
#include "engine/ui/Button.h"

namespace eng {

namespace {
Color Mul(const Color& a, const Color& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}
}  // namespace

void Button::Click() {
    if (!interactable || !isActiveAndEnabled() || IsDestroying()) return;
    // By index: a handler may add another.
    for (size_t i = 0; i < _handlers.size(); ++i) {
        auto& h = _handlers[i];
        if (h) h();
    }
}

const Sprite* Button::drawnSprite() const {
    return _pressed && pressedSprite ? pressedSprite : sprite;
}

Color Button::drawnColor() const {
    // Disabled wins over pressed; a pressed sprite is drawn without pressedTint.
    if (!interactable) return Mul(color, disabledTint);
    if (_pressed && !pressedSprite) return Mul(color, pressedTint);
    return color;
}

void Button::OnActivityChanged() {
    // A button hidden while held must not come back pressed.
    if (!isActiveAndEnabled()) _pressed = false;
}

}  // namespace eng
