#pragma once
#include <string>

namespace content {

// Registers every scene and template of the game with the engine.
void RegisterAll();
// The scene a plain start opens.
const std::string& FirstScene();
// Opens a scene the way the game moves between scenes: covered, loaded, uncovered, so that the
// scene hears "FadeOutFinished" when it is shown. Call from a loaded scene.
void EnterThroughFader(const std::string& scene);
// The scene "Boot" fades into.
void SetBootTarget(const std::string& scene);

}  // namespace content
