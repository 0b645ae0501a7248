#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "platform/RewardedVideo.h"

namespace eng {
class GameObject;
}

namespace platform {

class LocalAdOverlay;

// Stands in for a real rewarded video. A load completes after a short delay of real time, or
// fails when the network is unreachable or the stand-in is told to fail; showing covers the
// screen with a short advert of our own that pays only when it plays to its end. Notifications
// reach the game through the main-thread queue, as a real service's callbacks arrive from its
// own thread: always in a later frame than the call that caused them, the reward before the close.
class LocalRewardedVideo final : public IRewardedVideo {
  public:
    // How the stand-in behaves (the command line's --ads): play to the end and pay; close itself
    // early without paying, as a player who gives up would; or fail every load.
    enum class Mode { Reward, Close, Fail };
    enum class State { Empty, Loading, Loaded, Showing };

    static constexpr float kLoadDelay = 1.5f;
    static constexpr float kPlayLength = 5.0f;
    // Close mode: when the make-believe player gives up.
    static constexpr float kEarlyCloseAt = 2.0f;
    // After the reward, the end card stays this long before the advert closes itself.
    static constexpr float kEndCardTime = 0.8f;

    static void SetMode(Mode mode) { _mode = mode; }
    static Mode mode() { return _mode; }
    // "reward", "close" or "fail"; false (out unchanged) for anything else.
    static bool ParseMode(std::string_view text, Mode& out);

    LocalRewardedVideo();
    ~LocalRewardedVideo() override;
    LocalRewardedVideo(const LocalRewardedVideo&) = delete;
    LocalRewardedVideo& operator=(const LocalRewardedVideo&) = delete;

    // A new load replaces a loaded video or a load in progress; ignored while showing.
    void LoadAd(const AdRequest& request, const std::string& adUnitId) override;
    bool IsLoaded() const override { return _state == State::Loaded; }
    void Show() override;

    State state() const { return _state; }
    const std::string& adUnitId() const { return _adUnitId; }
    int loadsStarted() const { return _loadsStarted; }

    // Told by the overlay: the advert played to its end; the advert has gone.
    void OverlayFinished();
    void OverlayClosed();

  private:
    static eng::Routine LoadAfterDelay(std::weak_ptr<bool> alive, LocalRewardedVideo* self, uint64_t ticket);
    eng::GameObject* Host();
    LocalAdOverlay* Overlay();
    void CompleteLoad(uint64_t ticket);
    // Queues a notification for the main thread; dropped if this video is gone by then.
    template <typename F>
    void Notify(F fn);

    // Failures are told with this one, so a failed load in a game builds no text.
    static constexpr size_t kReasonRoom = 32;
    AdFailedToLoadEventArgs _failure;
    std::shared_ptr<bool> _alive;
    eng::Ref<eng::GameObject> _host;
    eng::Ref<LocalAdOverlay> _overlay;
    State _state = State::Empty;
    uint64_t _ticket = 0;
    std::string _adUnitId;
    int _loadsStarted = 0;
    static inline Mode _mode = Mode::Reward;
};

// The local advertising service: one rewarded video for the whole run.
class LocalAdService final : public IAdService {
  public:
    void Initialize(const std::string& appId) override {
        _appId = appId;
        _initialized = true;
    }
    IRewardedVideo& GetRewardedVideo() override { return _video; }
    LocalRewardedVideo& video() { return _video; }
    bool initialized() const { return _initialized; }
    const std::string& appId() const { return _appId; }

  private:
    LocalRewardedVideo _video;
    std::string _appId;
    bool _initialized = false;
};

}  // namespace platform
