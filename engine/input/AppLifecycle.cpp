/*
 * Carries the leave and return signals of the input poll to the clock hold and to the game's
 * handlers. A system in the AppSignals phase feeds Notify, which sets the hold on each call but
 * tells the handlers only when the state changes.
 */
#include "engine/input/AppLifecycle.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace eng {

namespace {

// Hears what the input poll said about the app itself, before the clocks advance.
class LifecycleSystem final : public ISystem {
  public:
    PhaseSet phases() const override { return PhaseBit(Phase::AppSignals); }
    void Run(Phase) override {
        const AppSignals& s = Input::app();
        // Leaving and returning in one frame sends both signals in this order, so the app ends up
        // in front.
        if (s.away) AppLifecycle::Notify(true);
        if (s.back) AppLifecycle::Notify(false);
        if (s.stallSeconds >= 0.0f) Time::StallNextFrame(s.stallSeconds);
    }
};

LifecycleSystem& System() {
    static LifecycleSystem system;
    return system;
}

}  // namespace

std::vector<AppLifecycle::Entry>& AppLifecycle::Handlers() {
    static std::vector<Entry> h;
    return h;
}

void AppLifecycle::Install() {
    World& w = World::Get();
    const auto& s = w.systems();
    // Repeated installs add the system to a World once.
    if (std::find(s.begin(), s.end(), &System()) == s.end()) w.AddSystem(&System());
}

int AppLifecycle::Add(Handler h) {
    const int t = _next++;
    Handlers().push_back({t, std::move(h)});
    return t;
}

void AppLifecycle::Remove(int token) {
    auto& h = Handlers();
    h.erase(std::remove_if(h.begin(), h.end(), [&](const Entry& e) { return e.token == token; }), h.end());
}

void AppLifecycle::Notify(bool away) {
    // Set before the handlers run, so they already see the matching clock state.
    Time::SetHeld(Time::Hold::Away, away);
    if (away == _away) return;
    _away = away;
    // A copy: a handler may add or remove handlers.
    auto handlers = Handlers();
    for (auto& e : handlers) e.fn(away);
}

void AppLifecycle::Reset() {
    // The token counter runs on, so an old token does not match a handler added later.
    Handlers().clear();
    _away = false;
    Time::SetHeld(Time::Hold::Away, false);
}

}  // namespace eng
