#pragma once
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "game/core/Events.h"
#include "game/core/Listener.h"
#include "game/core/Payload.h"

namespace game {

// One channel: the registrations of one event name, in subscription order.
class Event {
  public:
    std::vector<Listener> listeners;
};

// Sees every raise; the trace uses it, the game never does.
class IEventObserver {
  public:
    virtual ~IEventObserver() = default;
    virtual void OnRaise(std::string_view name, const Payload& payload, int depth) = 0;
    virtual void OnRaiseEnd(std::string_view name, const Payload& payload, int depth) = 0;
};

// The game's publish/subscribe hub. Lives on an object of its own that survives scene loads; a
// second bus object set up later removes its whole host.
class EventManager : public eng::Behaviour {
  public:
    static inline EventManager* Instance = nullptr;
    // Room for the registrations of the raises under way at once before the stack must grow.
    static constexpr size_t kDispatchReserve = 128;
    // Room for a channel's listeners, so subscribing in play does not grow the list.
    static constexpr size_t kListenerReserve = 32;

    // A listener hears the events of the payload type its method takes; one taking a Payload
    // hears any event.
    template <typename P>
    static void StartListening(const EventOf<P>& event, const TypedListener<P>& listener) {
        Subscribe(event, listener);
    }
    template <typename P>
    static void StartListening(const EventOf<P>& event, const TypedListener<Payload>& listener) {
        Subscribe(event, listener);
    }
    template <typename P>
    static void StopListening(const EventOf<P>& event, const TypedListener<P>& listener) {
        Unsubscribe(event, listener);
    }
    template <typename P>
    static void StopListening(const EventOf<P>& event, const TypedListener<Payload>& listener) {
        Unsubscribe(event, listener);
    }
    static void TriggerEvent(const EventOf<void>& event) { Raise(event, {}); }
    // By name with any payload: for what sees the bus from outside (tests, benchmarks); the game
    // itself raises and hears only through the typed calls above.
    static void RaiseUntyped(EventName name, const Payload& payload = {}) { Raise(name, payload); }
    static void ListenUntyped(EventName name, const Listener& listener) { Subscribe(name, listener); }
    static void StopListeningUntyped(EventName name, const Listener& listener) {
        Unsubscribe(name, listener);
    }
    template <typename P>
    static void TriggerEvent(const EventOf<P>& event, std::type_identity_t<P> payload) {
        Raise(event, Payload::Of<P>(payload));
    }
    static void ClearEvents();
    // Makes a channel for every event of the game ahead, so none is made in play.
    static void OpenChannels();

    static void SetObserver(IEventObserver* observer) { _observer = observer; }
    // Depth of the raise being dispatched (0 outside any raise).
    static int depth() { return _depth; }
    // Creates the bus's own host object (once per scene build; a duplicate removes itself).
    static EventManager* CreateHost();

    void Awake() override;
    void OnDestroy() override;

    size_t channelCount() const { return _eventDictionary.size(); }
    // Registrations held over every channel, stale ones included.
    size_t registrationCount() const;
    const Event* FindChannel(EventName name) const;
    // Forgets every registration whose owner is gone.
    void DropStale();

  private:
    static void Subscribe(EventName name, const Listener& listener);
    static void Unsubscribe(EventName name, const Listener& listener);
    static void Raise(EventName name, const Payload& payload);
    static void DropStale(Event& channel);
    static std::map<std::string, Event, std::less<>>::iterator OpenChannel(
        std::map<std::string, Event, std::less<>>& dict, std::string_view name);

    std::map<std::string, Event, std::less<>> _eventDictionary;
    // The registrations of every raise under way, outermost first: each raise copies its channel
    // onto the end and takes it off when done. Kept between raises, so a steady raise allocates
    // nothing, and read by index, so a nested raise that grows it leaves the outer ones intact.
    std::vector<Listener> _dispatchStack;
    static inline IEventObserver* _observer = nullptr;
    static inline int _depth = 0;
};

}  // namespace game
