#pragma once

namespace eng {
class GameObject;
}

namespace content {

// The title "TestConcurrentAnimations" (the sliding door, its light, the sign and the options
// menu) and its template "Prefabs/OptionsTile".
void RegisterTitleScene();
void BuildTitleScene();
// The title's options tile: a canvas root with the tile animator (bool "Down"), MainMenuOptions
// and the OptionsMenuView that hands it the buttons.
eng::GameObject* BuildOptionsTile();

}  // namespace content
