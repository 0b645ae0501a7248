#pragma once
#include <array>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace eng {
class Button;
class Image;
class Text;
}  // namespace eng

namespace game {

// The parts of a bill, found once by the template that builds them: the mode and the bot use
// these, never child positions. The panel's first six children stay in the documented order
// (restart, home, share, plates, total, best) for anyone reading the template.
class BillView : public eng::Behaviour {
  public:
    static constexpr int kLines = 6;  // one per plate colour
    struct Line {
        eng::Ref<eng::GameObject> root;
        eng::Ref<eng::Image> plate;
        eng::Ref<eng::Text> count;  // "3 × 160"
        eng::Ref<eng::Text> sum;
    };
    eng::Ref<eng::GameObject> panel;
    eng::Ref<eng::Button> restart, home, share;
    eng::Ref<eng::Text> plates, total, best;
    eng::Ref<eng::GameObject> newBest;
    std::array<Line, kLines> lines;
    // Where the mark sits beside the best score, and beside the plates.
    float newBestScoreY = 0.0f;
    float newBestPlatesY = 0.0f;
    // The paper's height with every line, and what one line takes: fewer lines, shorter paper.
    float fullHeight = 0.0f;
    float lineStep = 0.0f;
};

}  // namespace game
