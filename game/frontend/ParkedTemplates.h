#pragma once

#include "engine/assets/Prefabs.h"

namespace eng {
class GameObject;
}

namespace game {

// Menus that open late in a game (the bill, the continue offer, their faders) are built when the
// game scene starts and wait under a hidden holder, so opening one builds nothing. Taking one
// puts it at the top of the scene, where it wakes as a fresh one would; the holder, and what is
// still in it, goes with the scene.
class ParkedTemplates {
  public:
    static void Park(const eng::TemplateKey& key, int count);
    // A parked instance of the template, or a fresh one when none is left.
    static eng::GameObject* Take(const eng::TemplateKey& key);
};

}  // namespace game
