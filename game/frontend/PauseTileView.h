#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace eng {
class Button;
}

namespace game {

// The parts of the in-game pause tile, handed over by its template; its presence marks the tile
// as the in-game one. The board's buttons stay in the documented order (sfx, home, music, resume).
class PauseTileView : public eng::Component {
  public:
    eng::Ref<eng::GameObject> board;
    eng::Ref<eng::Button> sfx, home, music, resume;
};

}  // namespace game
