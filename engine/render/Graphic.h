#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Sprite.h"

namespace eng {

// Anything drawn with a colour and optionally a sprite: world sprites and UI images and texts.
// Animation curves drive these fields; "visible" is the component's enabled flag.
class Graphic : public Component {
  public:
    Color color{};
    const Sprite* sprite = nullptr;
};

}  // namespace eng
