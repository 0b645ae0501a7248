#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// The game asks for any advert: no targeting options.
struct AdRequest {};

struct AdEventArgs {};
struct AdFailedToLoadEventArgs {
    std::string message;
};
struct Reward {
    std::string type;
    double amount = 0.0;
};

class IRewardedVideo;

// The handlers of one notification, called in the order they were added.
template <typename Args>
class AdEvent {
  public:
    using Handler = std::function<void(IRewardedVideo& sender, const Args& args)>;
    void Add(Handler handler) { _handlers.push_back(std::move(handler)); }
    void Clear() { _handlers.clear(); }
    size_t count() const { return _handlers.size(); }
    void Raise(IRewardedVideo& sender, const Args& args) const {
        // By index: a handler may add another, which hears the next notification.
        const size_t n = _handlers.size();
        for (size_t i = 0; i < n; ++i) _handlers[i](sender, args);
    }

  private:
    std::vector<Handler> _handlers;
};

// The service's one rewarded video. A load is answered later by exactly one notification,
// loaded or failed to load. A show is answered by opening, started, rewarded (only when the
// player earned it), then closed; leaving the application when the player follows the advert.
// Notifications may arrive on any thread: whoever handles them hands them to the main thread.
class IRewardedVideo {
  public:
    virtual ~IRewardedVideo() = default;
    virtual void LoadAd(const AdRequest& request, const std::string& adUnitId) = 0;
    // True only when a video can be shown now.
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;

    AdEvent<AdEventArgs> OnAdLoaded;
    AdEvent<AdFailedToLoadEventArgs> OnAdFailedToLoad;
    AdEvent<AdEventArgs> OnAdOpening;
    AdEvent<AdEventArgs> OnAdStarted;
    AdEvent<Reward> OnAdRewarded;
    AdEvent<AdEventArgs> OnAdClosed;
    AdEvent<AdEventArgs> OnAdLeavingApplication;
};

// A video advertising service.
class IAdService {
  public:
    virtual ~IAdService() = default;
    virtual void Initialize(const std::string& appId) = 0;
    // The same object on every call.
    virtual IRewardedVideo& GetRewardedVideo() = 0;
};

// The advertising service the game talks to: the local stand-in unless another is installed.
class Ads {
  public:
    static IAdService& service();
    static void Install(std::unique_ptr<IAdService> service);
    // A fresh local stand-in: nothing loaded, no handlers (tests, between runs).
    static void Reset();
};

}  // namespace platform
