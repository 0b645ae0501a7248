#pragma once
#include <string>

namespace content {

inline constexpr float kSceneFadeInSpeed = 5.0f;

// Registers every scene and template of the game with the engine.
void RegisterAll();
// The scene a plain start opens.
const std::string& FirstScene();
// Opens a scene the way the game moves between scenes: covered, loaded, uncovered, so that the
// scene hears "FadeOutFinished" when it is shown. Call from a loaded scene.
void EnterThroughFader(const std::string& scene, float fadeInSpeed = kSceneFadeInSpeed);
// The scene "Boot" fades into.
void SetBootTarget(const std::string& scene);
// A quick boot covers the blank start at once instead of fading over it (a window wants its
// first picture soon); the scene is uncovered as slowly either way.
void SetQuickBoot(bool quick);

}  // namespace content
