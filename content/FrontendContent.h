#pragma once
#include <cstddef>

#include "engine/core/GameObject.h"

namespace eng {
class Animator;
class Button;
}  // namespace eng

// Front-end templates: scene fader, menu fader, pause tile and button, audio player.
namespace content {

namespace ui {
// Interface sprites are laid out at this many reference pixels per world unit, so the UI keeps
// the world's scale on the reference screen.
constexpr float kPixelsPerUnit = 192.0f;
// Canvas orders: HUD under the menus, menus under the scene fader.
constexpr int kHudOrder = 10;
constexpr int kMenuFaderOrder = 40;
constexpr int kMenuTileOrder = 50;
constexpr int kSceneFaderOrder = 1000;
}  // namespace ui

// The pause tile's buttons, by their index under the tile's first child. Sound effects and music
// sit where the title's options menu has them.
namespace pause {
constexpr size_t kSfx = 0;
constexpr size_t kHome = 1;
constexpr size_t kMusic = 2;
constexpr size_t kResume = 3;
}  // namespace pause

void RegisterFrontendContent();

// The in-game pause tile ("Prefabs/PauseTile"): a canvas root with the animator (bool "Down",
// real time) and MainMenuOptions; its child 0 is the tile that slides, holding the four buttons.
// Click handlers are left to the caller.
eng::GameObject* BuildPauseTile();
eng::Button* PauseTileButton(eng::GameObject* tile, size_t index);

// The pause button in the top right corner ("Prefabs/PauseButton"): a canvas root whose child 0
// carries the Button.
eng::GameObject* BuildPauseButton();
eng::Button* PauseButtonOf(eng::GameObject* root);

// The scene's audio player ("Prefabs/AudioPlayer") with its music and effects sources routed to
// the two mixers. It subscribes as it wakes, so build the bus first.
eng::GameObject* BuildAudioPlayer();

// Gives a tile root the sliding animations of every menu tile: its child 0 drops from hiddenY
// to shownY (local y, reference pixels) while "Down" is true and rises back when it is false,
// calling the tile's start and end handlers. Runs in real time.
eng::Animator* AddMenuTileAnimator(eng::GameObject* tileRoot, float shownY, float hiddenY);

}  // namespace content
