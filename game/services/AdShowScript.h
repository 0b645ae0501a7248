#pragma once
#include <functional>
#include <string>
#include <thread>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "game/persistence/TextTable.h"
#include "platform/RewardedVideo.h"

namespace game {

// Keeps one rewarded video loaded in advance, shows it when the player opts in, and announces
// the outcome: "RewardVideoSeen" when the reward was earned, "RewardVideoClosed" when the video
// has gone. Lives for the whole run; a copy met in a later scene removes itself.
class AdShowScript : public eng::Behaviour {
  public:
    static inline AdShowScript* Instance = nullptr;
    static constexpr float kRetryDelay = 5.0f;  // game time between failed loads
    // A close reported before the reward waits this long (the app's real time, game suspended)
    // for a reward reported late, as some services do.
    static constexpr float kLateRewardWait = 2.0f;
    // Account values supplied with the build ("ads" in the service configuration); these are
    // the values the configuration ships with, kept for a build whose file is missing.
    static constexpr const char* kConfigAsset = "Config/Services";
    static inline std::string appId = "sushi-counter-app";
    static inline std::string rewardedAdUnitId = "sushi-counter-rewarded-continue";
    // Reads appId and rewardedAdUnitId from a configuration text; false (values kept) when it
    // has none that can be used.
    static bool ParseConfig(const std::string& json);
    // The stand-in advert speaks the player's language.
    void SayInPlayersLanguage() const;

    platform::IRewardedVideo* rewardBasedVideo = nullptr;
    bool rewardedVideoLoaded = false;
    bool rewardCbLoaded = false;

    // An object of its own, since the first one is kept across scene loads.
    static AdShowScript* CreateHost();

    void Awake() override;
    void OnDestroy() override;

    void Initialize();
    void RequestRewardBasedVideo();
    void UserOptToWatchAd();

    void HandleRewardBasedVideoLoaded(platform::IRewardedVideo& sender, const platform::AdEventArgs& args);
    void HandleRewardBasedVideoFailedToLoad(platform::IRewardedVideo& sender,
                                            const platform::AdFailedToLoadEventArgs& args);
    void HandleRewardBasedVideoOpened(platform::IRewardedVideo& sender, const platform::AdEventArgs& args);
    void HandleRewardBasedVideoStarted(platform::IRewardedVideo& sender, const platform::AdEventArgs& args);
    void HandleRewardBasedVideoRewarded(platform::IRewardedVideo& sender, const platform::Reward& args);
    void HandleRewardBasedVideoClosed(platform::IRewardedVideo& sender, const platform::AdEventArgs& args);
    void HandleRewardBasedVideoLeftApplication(platform::IRewardedVideo& sender,
                                               const platform::AdEventArgs& args);

  private:
    // The service may call from its own thread; flags and the bus belong to the main one.
    template <auto Handler, typename Args>
    void Bind(platform::AdEvent<Args>& event);
    eng::Routine RetryRequest();
    eng::Routine WaitForLateReward();
    void AnnounceClose();

    bool _showing = false;
    bool _rewarded = false;      // in the current showing
    bool _closePending = false;  // closed, reward not yet heard

    static inline std::thread::id _mainThread{};
    TextTable _words;
};

}  // namespace game
