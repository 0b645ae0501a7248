#pragma once
#include <array>
#include <cstddef>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace eng {
class Button;
class Text;
}  // namespace eng

namespace game {

// The parts of the title's options tile that its code drives, handed over by the template. A
// tile without one (the pause tile, the continue menu) has no option buttons.
class OptionsMenuView : public eng::Component {
  public:
    // The buttons in the order the menu's settings know them.
    enum Slot : size_t { kSfx, kStats, kMusic, kHowToPlay, kLanguage, kVibration, kMotion, kSlotCount };

    std::array<eng::Ref<eng::Button>, kSlotCount> buttons;
    // Each button's caption.
    std::array<eng::Ref<eng::Text>, kSlotCount> captions;
    eng::Ref<eng::Button> facebook;
    eng::Ref<eng::Button> twitter;
    eng::Ref<eng::Button> instagram;

    eng::Button* button(Slot s) const { return buttons[s].Get(); }
    eng::Text* caption(Slot s) const { return captions[s].Get(); }
};

}  // namespace game
