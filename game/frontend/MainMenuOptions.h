#pragma once
#include <map>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/persistence/TextTable.h"

namespace eng {
class AudioMixer;
class Button;
class GameObject;
}  // namespace eng

namespace game {

class OptionsMenuView;

// A sliding menu tile: the title's options, the in-game pause tile, the continue menu. Its owner
// lowers and raises it with the animator's bool "Down"; the tile's own animations report their
// ends through isUp and the bus. The title's option buttons hang off the same component.
class MainMenuOptions : public eng::Behaviour {
  public:
    // Every tile dims the game behind it with one of these.
    static constexpr float kMutedDb = -80.0f;
    static constexpr const char* kButtonSprites = "Sprites/Interface/MenuButtons/";
    // The maker's pages: the "social" values of the build's service configuration, opened only
    // as https links.
    static constexpr const char* kServicesAsset = "Config/Services";
    static inline std::string facebookLink;
    static inline std::string twitterLink;
    static inline std::string instagramLink;
    // Takes the three links from the configuration's text; false (links kept) when it has none.
    static bool ParseSocialLinks(const std::string& json);

    bool isMenu = true;
    eng::AudioMixer* sfxMixer = nullptr;
    eng::AudioMixer* ostMixer = nullptr;
    bool isUp = true;
    eng::Ref<eng::GameObject> menuFader;  // made when the tile is
    bool inGame = false;                  // the in-game tile: its template handed over a PauseTileView
    std::map<std::string, std::string> languages;
    TextTable uiText;

    void Awake() override;
    void Start() override;

    // Called by the tile's lowering and raising animations.
    void OnOptionsDownStart();
    void OnOptionsUpStart();
    void OnOptionsDown();
    void OnOptionsUp();

    // The option buttons' handlers.
    void showStats();
    void changeLanguage();
    void ToggleVibration();
    // Greyed when motion is reduced, as the other toggles are when off.
    void ToggleReducedMotion();
    void ToggleSFXAudio();
    void ToggleOSTAudio();
    void OnHowToPlay();
    void OnFacebook();
    void OnTwitter();
    void OnInstagram();

    // The option buttons, when this tile has them.
    OptionsMenuView* view() const;

  private:
    void SetUpOptionButtons();
    static void LoadSocialLinks();
    void BindButtons();
    void ShowLanguage();
    void RefreshCaptions();
    void FadeMenuFader();
    void ShowSprite(size_t slot, const std::string& name);
    // Mutes a mixer that is not muted and brings any other back to full; returns the old level.
    static float ToggleMixer(eng::AudioMixer* mixer);
    // One audio button: the mixer, the button's sprite and the stored level.
    void ToggleAudio(eng::AudioMixer* mixer, size_t slot, const std::string& sprite, void (*save)(float));
    static void OpenLink(const std::string& url);
};

}  // namespace game
