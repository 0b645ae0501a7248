#pragma once
#include "engine/core/GameObject.h"

namespace content {

// The restaurant around the player: wall, counter, belt and the chef.
eng::GameObject* BuildBackdrop();
eng::GameObject* BuildChef();
eng::GameObject* BuildBelt();

}  // namespace content
