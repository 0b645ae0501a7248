#pragma once
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "platform/LocalRewardedVideo.h"

namespace eng {
class Button;
class Slider;
class Text;
}  // namespace eng

namespace platform {

// What the stand-in advert says, in the player's language: the game puts its own words here
// before an advert opens. "{n}" in rewardIn stands for the seconds left.
struct AdWords {
    std::string tag = "ADVERT";
    std::string title = "Fresh off the belt!";
    std::string subtitle = "Sushi Counter \xc2\xb7 new dishes every day";
    std::string note = "Close it early and the reward is lost";
    std::string rewardIn = "Reward in {n} s";
    std::string rewardEarned = "Reward earned!";
};

// The stand-in's advert: a full-screen canvas over everything (touches do not reach the game)
// with a title, a bouncing dish, a progress bar and a close button. While it is up the game's
// clocks are held; it plays on the app's own time. Closing it before the end pays nothing.
class LocalAdOverlay : public eng::Behaviour {
  public:
    static constexpr int kSortingOrder = 5000;
    static constexpr float kBobHeight = 18.0f;  // reference pixels
    static constexpr float kBobSpeed = 5.0f;    // radians per second

    static inline AdWords words;

    // Loads the overlay's sprites ahead (once), so opening it reads and builds none.
    static void LoadSprites();
    // Builds the overlay hidden (it survives scene loads); Open shows it and starts playing,
    // Close hides it again for the next advert.
    static LocalAdOverlay* Build(LocalRewardedVideo& video, std::weak_ptr<bool> videoAlive);
    void Open(LocalRewardedVideo::Mode mode);

    void Update() override;
    void OnDestroy() override;
    // The close button; also how the overlay ends by itself.
    void Close();

    float elapsed() const { return _elapsed; }
    bool rewardEarned() const { return _rewardEarned; }
    eng::Button* closeButton() const { return _close.Get(); }

  private:
    void Finish();
    void ShowCountdown();
    LocalRewardedVideo* Video() const { return _videoAlive.lock() ? _video : nullptr; }

    LocalRewardedVideo* _video = nullptr;
    std::weak_ptr<bool> _videoAlive;
    LocalRewardedVideo::Mode _mode = LocalRewardedVideo::Mode::Reward;
    eng::Ref<eng::Slider> _bar;
    eng::Ref<eng::Text> _status;
    eng::Ref<eng::Text> _tag, _title, _subtitle, _note;
    std::string _countdown;  // kept, so counting down builds no string
    eng::Ref<eng::Button> _close;
    eng::Ref<eng::GameObject> _dish;
    float _dishY = 0.0f;
    float _elapsed = 0.0f;
    int _shownSeconds = -1;
    bool _rewardEarned = false;
    bool _closed = false;
};

}  // namespace platform
