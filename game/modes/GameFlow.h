#pragma once
#include <memory>

#include "engine/anim/AnimatorController.h"

namespace game {

// The game flow machine: its states host the modes; modes move it only through its parameters.
std::shared_ptr<const eng::AnimatorController> GameFlowController();

}  // namespace game
