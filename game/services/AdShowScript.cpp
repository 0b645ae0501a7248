/*
 * Drives one rewarded video through a cycle of load, show, reward, close and load again.
 * RequestRewardBasedVideo starts a load and binds the handlers once; a failed load comes back to
 * it through a delayed retry, and a finished showing through AnnounceClose. UserOptToWatchAd
 * begins a showing by resetting the flags that the reward and close handlers then read to put
 * their two events in order. Events from another thread are queued to the main one first, so those
 * flags need no lock.
 */
#include "game/services/AdShowScript.h"

#include <nlohmann/json.hpp>

#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "game/core/EventManager.h"
#include "platform/LocalAdOverlay.h"

namespace game {

AdShowScript* AdShowScript::CreateHost() {
    eng::GameObject* host = eng::CreateGameObject("AdShowScript");
    return host->AddComponent<AdShowScript>();
}

void AdShowScript::Awake() {
    // A second copy leaves before it touches the shared state, so Instance, the loaded words and
    // the bound handlers stay those of the first.
    if (Instance && Instance != this) {
        eng::Destroy(this);
        return;
    }
    Instance = this;
    // Bind compares against this id, so Awake has to run on the main thread and before an advert
    // event can arrive.
    _mainThread = std::this_thread::get_id();
    _words.ParseDialogues("Text/UI_Text", "UI_ID");
    eng::DontDestroyOnLoad(gameObject());
}

void AdShowScript::OnDestroy() {
    // A close still waiting for its reward holds the game's time; without this release the hold
    // would outlive the object that was to lift it.
    if (_closePending) eng::Time::SetHeld(eng::Time::Hold::AdvertReport, false);
    if (Instance == this) Instance = nullptr;
}

// With exceptions turned off, broken JSON parses to a discarded value, which is not an object and
// so fails the same test as a wrong document.
bool AdShowScript::ParseConfig(const std::string& json) {
    const auto doc = nlohmann::json::parse(json, nullptr, false);
    if (!doc.is_object() || !doc.contains("ads") || !doc["ads"].is_object()) return false;
    const auto& ads = doc["ads"];
    const auto str = [&](const char* key) {
        return ads.contains(key) && ads[key].is_string() ? ads[key].get<std::string>() : std::string();
    };
    const std::string app = str("applicationId"), unit = str("rewardedAdUnitId");
    // Both values are needed before either is assigned, so an id from the file is never paired
    // with a built-in one. A missing key, a non-string and an empty string count alike.
    if (app.empty() || unit.empty()) return false;
    appId = app;
    rewardedAdUnitId = unit;
    return true;
}

void AdShowScript::Initialize() {
    std::string text;
    if (!eng::Assets::ReadText(kConfigAsset, text) || !ParseConfig(text))
        eng::Log::Warning("ads: no usable \"ads\" values in %s; the build's own are used", kConfigAsset);
    platform::Ads::service().Initialize(appId);
}

void AdShowScript::RequestRewardBasedVideo() {
    // Cleared before the load starts, so the flag stays false until HandleRewardBasedVideoLoaded
    // reports this request's video.
    rewardedVideoLoaded = false;
    // The stand-in advert is built hidden with its first load: with the words it will say.
    SayInPlayersLanguage();
    rewardBasedVideo = &platform::Ads::service().GetRewardedVideo();
    rewardBasedVideo->LoadAd(platform::AdRequest{}, rewardedAdUnitId);
    // The load answers in a later frame, so the handlers are in place in time.
    if (!rewardCbLoaded) {
        // Handlers are added to the events, not replaced; rewardCbLoaded keeps later requests from
        // adding them again, which would run every handler twice.
        Bind<&AdShowScript::HandleRewardBasedVideoLoaded>(rewardBasedVideo->OnAdLoaded);
        Bind<&AdShowScript::HandleRewardBasedVideoFailedToLoad>(rewardBasedVideo->OnAdFailedToLoad);
        Bind<&AdShowScript::HandleRewardBasedVideoOpened>(rewardBasedVideo->OnAdOpening);
        Bind<&AdShowScript::HandleRewardBasedVideoStarted>(rewardBasedVideo->OnAdStarted);
        Bind<&AdShowScript::HandleRewardBasedVideoRewarded>(rewardBasedVideo->OnAdRewarded);
        Bind<&AdShowScript::HandleRewardBasedVideoClosed>(rewardBasedVideo->OnAdClosed);
        Bind<&AdShowScript::HandleRewardBasedVideoLeftApplication>(rewardBasedVideo->OnAdLeavingApplication);
        rewardCbLoaded = true;
    }
}

void AdShowScript::UserOptToWatchAd() {
    // A tap before the first request, or while a load is still under way, does nothing and leaves
    // the flags of the last showing alone.
    if (!rewardBasedVideo || !rewardBasedVideo->IsLoaded()) return;
    _showing = true;
    _rewarded = false;
    _closePending = false;
    SayInPlayersLanguage();
    rewardBasedVideo->Show();
}

void AdShowScript::SayInPlayersLanguage() const {
    platform::AdWords& w = platform::LocalAdOverlay::words;
    const std::pair<std::string*, const char*> said[] = {
        {&w.tag, "ad_tag"},   {&w.title, "ad_title"},        {&w.subtitle, "ad_subtitle"},
        {&w.note, "ad_note"}, {&w.rewardIn, "ad_reward_in"}, {&w.rewardEarned, "ad_reward_earned"}};
    // Assigned in place: the words of the last time keep their room, so a tap copies nothing new.
    const std::string language = TextTable::CurrentLanguage();
    // A word missing from the table keeps the text it had, so the overlay does not go blank for
    // want of a translation.
    for (const auto& [field, id] : said)
        if (const std::string* text = _words.Find(id, language)) *field = *text;
}

template <auto Handler, typename Args>
void AdShowScript::Bind(platform::AdEvent<Args>& event) {
    // The callback holds a Ref instead of a bare pointer and looks it up when it runs, so an event
    // that arrives after this component is gone is dropped.
    eng::Ref<AdShowScript> self(this);
    event.Add([self](platform::IRewardedVideo& sender, const Args& args) {
        // Heard on the main thread, the handler runs at once, with nothing copied.
        if (std::this_thread::get_id() == _mainThread) {
            if (AdShowScript* s = self.Get()) (s->*Handler)(sender, args);
            return;
        }
        // The arguments are copied because the service's own may be gone when the queue runs. The
        // sender travels as an address, so the video object has to outlive the queued call.
        eng::MainThreadQueue::Post(std::function<void()>([self, sender = &sender, args] {
            if (AdShowScript* s = self.Get()) (s->*Handler)(*sender, args);
        }));
    });
}

void AdShowScript::HandleRewardBasedVideoLoaded(platform::IRewardedVideo&, const platform::AdEventArgs&) {
    rewardedVideoLoaded = true;
}

eng::Routine AdShowScript::RetryRequest() {
    // The pause keeps a service that fails at once from being asked again every frame. A further
    // failure starts a new routine, so the retries go on until a load succeeds.
    co_await eng::WaitForSeconds(kRetryDelay);
    RequestRewardBasedVideo();
}

void AdShowScript::HandleRewardBasedVideoFailedToLoad(platform::IRewardedVideo&,
                                                      const platform::AdFailedToLoadEventArgs& args) {
    eng::Log::Info("rewarded video failed to load (%s); trying again in %.0f s", args.message.c_str(),
                   static_cast<double>(kRetryDelay));
    gameObject()->StartRoutine(RetryRequest());
}

void AdShowScript::HandleRewardBasedVideoOpened(platform::IRewardedVideo&, const platform::AdEventArgs&) {}
void AdShowScript::HandleRewardBasedVideoStarted(platform::IRewardedVideo&, const platform::AdEventArgs&) {}
void AdShowScript::HandleRewardBasedVideoLeftApplication(platform::IRewardedVideo&,
                                                         const platform::AdEventArgs&) {}

// The game hears the reward before the close, whichever order and delay the service reports them
// in: a close that comes first is held back, with the game still suspended, for a late reward.
void AdShowScript::HandleRewardBasedVideoRewarded(platform::IRewardedVideo&, const platform::Reward&) {
    if (_rewarded) return;  // one reward a showing
    // Set before the event goes out, so a close reported while listeners run already counts as
    // rewarded and does not start the wait.
    _rewarded = true;
    EventManager::TriggerEvent(events::RewardVideoSeen);
    if (_closePending) AnnounceClose();
}

void AdShowScript::HandleRewardBasedVideoClosed(platform::IRewardedVideo&, const platform::AdEventArgs&) {
    // Only an unrewarded showing waits. Say the close comes first and the reward 0.8 s later: the
    // reward handler sends RewardVideoSeen, then calls AnnounceClose, and the waiting routine
    // finds _closePending cleared and ends silently.
    if (_showing && !_rewarded && !_closePending) {
        _closePending = true;
        eng::Time::SetHeld(eng::Time::Hold::AdvertReport, true);
        gameObject()->StartRoutine(WaitForLateReward());
        return;
    }
    if (_closePending) return;  // already waiting
    AnnounceClose();
}

eng::Routine AdShowScript::WaitForLateReward() {
    for (float waited = 0.0f; waited < kLateRewardWait && _closePending;) {
        co_await eng::NextFrame();
        // Counted in the app's time because the hold set by the close handler suspends the game's.
        waited += eng::Time::appDeltaTime;
    }
    if (_closePending) AnnounceClose();
}

void AdShowScript::AnnounceClose() {
    // The flags and the hold are cleared before the event, so listeners find the showing over and
    // this hold gone. The next load comes last, as a shown video is used up.
    _showing = false;
    _closePending = false;
    eng::Time::SetHeld(eng::Time::Hold::AdvertReport, false);
    EventManager::TriggerEvent(events::RewardVideoClosed);
    if (Instance) Instance->RequestRewardBasedVideo();
}

}  // namespace game
