#pragma once
#include "engine/core/GameObject.h"

namespace content {

// The tea cup, its drink request, the continue panel and the totals of a meal.
void RegisterGameSceneContent();
eng::GameObject* BuildTeaCup();
// The whole game scene "SampleScene".
void BuildGameScene();

}  // namespace content
