#pragma once
#include <string>

namespace content {

// Registers every scene and template of the game with the engine.
void RegisterAll();
// The scene a plain start opens.
const std::string& FirstScene();

}  // namespace content
