#pragma once
#include "engine/core/GameObject.h"

namespace content {

// The hunger bar, the score display, the warnings and overlays of the game scene.
void RegisterGameStateContent();
// The bar across the top of the screen carrying the HungerBar component.
eng::GameObject* BuildHungerBar();

}  // namespace content
