#pragma once
#include <map>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace eng {
class AudioMixer;
class GameObject;
}  // namespace eng

namespace game {

// A sliding menu tile: the title's options, the in-game pause tile, the continue menu. Its owner
// lowers and raises it with the animator's bool "Down"; the tile's own animations report their
// ends through isUp and the bus. The title's option buttons hang off the same component.
class MainMenuOptions : public eng::Behaviour {
  public:
    // Every tile dims the game behind it with one of these.
    static constexpr const char* kMenuFaderTemplate = "Prefabs/MenuFader";

    bool isMenu = true;
    eng::AudioMixer* sfxMixer = nullptr;
    eng::AudioMixer* ostMixer = nullptr;
    bool isUp = true;
    eng::Ref<eng::GameObject> menuFader;  // made when the tile is
    bool inGame = false;  // the in-game tile: its template handed over a PauseTileView
    std::map<std::string, std::string> languages;

    void Awake() override;
    void Start() override;

    // Called by the tile's lowering and raising animations.
    void OnOptionsDownStart();
    void OnOptionsUpStart();
    void OnOptionsDown();
    void OnOptionsUp();

  private:
    void SetUpOptionButtons();
    void FadeMenuFader();
};

}  // namespace game
