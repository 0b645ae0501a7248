#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace eng {
class Button;
class Slider;
class Text;
}  // namespace eng

namespace game {

// The parts of the continue offer, handed over by its template: the mode and the bot use these,
// never child positions. The panel's children stay in the documented order (0 the question,
// 1 decline, 2 watch the video, 3 the time bar, 4 the countdown).
class ContinueView : public eng::Component {
  public:
    eng::Ref<eng::GameObject> panel;
    eng::Ref<eng::Button> decline, watch;
    eng::Ref<eng::Slider> timeBar;
    eng::Ref<eng::GameObject> countdown;  // shown once the video was watched
    eng::Ref<eng::Text> countdownText;

    static ContinueView* Of(const eng::GameObject* root) {
        return root ? root->GetComponent<ContinueView>() : nullptr;
    }
};

}  // namespace game
