/*
 * Drives a make-believe rewarded video as a small state machine: a load ends in Loaded or Empty,
 * and a show passes through Showing back to Empty. LoadAd starts a delayed routine that ends in
 * CompleteLoad, while Show opens the overlay, which reports back through OverlayFinished and
 * OverlayClosed. Events go out through Notify, so handlers run from the main-thread queue.
 */
#include "platform/LocalRewardedVideo.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/World.h"
#include "platform/LocalAdOverlay.h"
#include "platform/Network.h"

namespace platform {

bool LocalRewardedVideo::ParseMode(std::string_view text, Mode& out) {
    if (text == "reward") {
        out = Mode::Reward;
    } else if (text == "close") {
        out = Mode::Close;
    } else if (text == "fail") {
        out = Mode::Fail;
    } else {
        return false;
    }
    return true;
}

LocalRewardedVideo::LocalRewardedVideo() : _alive(std::make_shared<bool>(true)) {
    _failure.message.reserve(kReasonRoom);
}

LocalRewardedVideo::~LocalRewardedVideo() {
    // Dropped first, so the weak pointers held by queued notifications and waiting loads expire
    // and none of them touches this object afterwards.
    _alive.reset();
    if (eng::GameObject* h = _host.Get()) eng::Destroy(h);
    if (LocalAdOverlay* o = _overlay.Get()) eng::Destroy(o->gameObject());
}

template <typename F>
void LocalRewardedVideo::Notify(F fn) {
    eng::MainThreadQueue::Post([alive = std::weak_ptr<bool>(_alive), fn = std::move(fn)] {
        if (alive.lock()) fn();
    });
}

// Pending loads wait on a hidden object of their own, so a scene load does not cancel them.
eng::GameObject* LocalRewardedVideo::Host() {
    if (eng::GameObject* h = _host.Get()) return h;
    eng::GameObject* h = eng::CreateGameObject("LocalRewardedVideo");
    eng::DontDestroyOnLoad(h);
    _host.Reset(h);
    return h;
}

// Built hidden with the first load and kept, so showing an advert mid-game builds nothing.
LocalAdOverlay* LocalRewardedVideo::Overlay() {
    if (LocalAdOverlay* o = _overlay.Get()) return o;
    LocalAdOverlay* o = LocalAdOverlay::Build(*this, _alive);
    _overlay.Reset(o);
    return o;
}

eng::Routine LocalRewardedVideo::LoadAfterDelay(std::weak_ptr<bool> alive, LocalRewardedVideo* self,
                                                uint64_t ticket) {
    co_await eng::WaitForSecondsRealtime(kLoadDelay);
    // self is a raw pointer, so it may be followed only once the lock shows the video still
    // exists.
    if (alive.lock()) self->CompleteLoad(ticket);
}

void LocalRewardedVideo::LoadAd(const AdRequest&, const std::string& adUnitId) {
    if (_state == State::Showing) {
        eng::Log::Warning("rewarded video: load asked for while one is showing; ignored");
        return;
    }
    LocalAdOverlay::LoadSprites();
    Overlay();
    _adUnitId = adUnitId;
    _state = State::Loading;
    ++_loadsStarted;
    // The raised ticket makes an earlier load stale: with 1 and 2 waiting, the answer for 1 finds
    // _ticket at 2 and raises nothing.
    Host()->StartRoutine(LoadAfterDelay(_alive, this, ++_ticket));
}

void LocalRewardedVideo::CompleteLoad(uint64_t ticket) {
    // Mode and network are read when the delay ends, not when the load was asked for.
    const bool fails = _mode == Mode::Fail || !Network::IsReachable();
    const char* reason = !Network::IsReachable() ? "network unreachable" : "no fill";
    Notify([this, ticket, fails, reason] {
        // A newer load (or a show) has taken over: this answer is for nobody.
        if (ticket != _ticket || _state != State::Loading) return;
        if (fails) {
            _state = State::Empty;
            _failure.message.assign(reason);
            OnAdFailedToLoad.Raise(*this, _failure);
        } else {
            _state = State::Loaded;
            OnAdLoaded.Raise(*this, AdEventArgs{});
        }
    });
}

void LocalRewardedVideo::Show() {
    if (!IsLoaded()) return;
    // Set at once, so a second Show fails the IsLoaded check and a LoadAd is ignored.
    _state = State::Showing;
    Overlay()->Open(_mode);
    Notify([this] { OnAdOpening.Raise(*this, AdEventArgs{}); });
    Notify([this] { OnAdStarted.Raise(*this, AdEventArgs{}); });
}

void LocalRewardedVideo::OverlayFinished() {
    Notify([this] { OnAdRewarded.Raise(*this, Reward{"continue", 1.0}); });
}

void LocalRewardedVideo::OverlayClosed() {
    // Used up: the next show needs a new load.
    _state = State::Empty;
    // The state is already Empty when the handlers run, so one of them may ask for the next load.
    Notify([this] { OnAdClosed.Raise(*this, AdEventArgs{}); });
}

}  // namespace platform
