#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace eng {
class Text;
}

namespace game {

// The parts of the chef's dialogue box, handed over by its template: the box that slides in and
// the text it shows.
class DialogBoxView : public eng::Component {
  public:
    eng::Ref<eng::GameObject> box;
    eng::Ref<eng::Text> text;
};

}  // namespace game
