#include "game/core/EventManager.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace game {

EventManager* EventManager::CreateHost() {
    eng::GameObject* host = eng::CreateGameObject("EventManager");
    return host->AddComponent<EventManager>();
}

void EventManager::Awake() {
    eng::DontDestroyOnLoad(gameObject());
    if (!Instance) {
        Instance = this;
        _dispatchStack.reserve(kDispatchReserve);
        return;
    }
    if (Instance != this) {
        // A new scene is being built: what the last one subscribed and left behind goes now.
        Instance->DropStale();
        eng::Destroy(gameObject());
    }
}

void EventManager::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

const Event* EventManager::FindChannel(EventName name) const {
    auto it = _eventDictionary.find(name.view());
    return it == _eventDictionary.end() ? nullptr : &it->second;
}

size_t EventManager::registrationCount() const {
    size_t n = 0;
    for (const auto& [name, channel] : _eventDictionary) n += channel.listeners.size();
    return n;
}

void EventManager::DropStale(Event& channel) {
    std::erase_if(channel.listeners, [](const Listener& l) { return l.IsStale(); });
}

void EventManager::DropStale() {
    for (auto& [name, channel] : _eventDictionary) DropStale(channel);
}

void EventManager::Subscribe(EventName event, const Listener& listener) {
    const std::string_view name = event.view();
    if (!Instance) {
        eng::Log::Error("StartListening('%.*s') before the event bus exists; ignored",
                        static_cast<int>(name.size()), name.data());
        return;
    }
    auto& dict = Instance->_eventDictionary;
    auto it = dict.find(name);
    if (it == dict.end()) it = OpenChannel(dict, name);
    // Pooled plates subscribe on every serving: the ones gone since make room first.
    DropStale(it->second);
    it->second.listeners.push_back(listener);
}

std::map<std::string, Event, std::less<>>::iterator EventManager::OpenChannel(
    std::map<std::string, Event, std::less<>>& dict, std::string_view name) {
    auto it = dict.emplace(std::string(name), Event{}).first;
    it->second.listeners.reserve(kListenerReserve);
    return it;
}

void EventManager::OpenChannels() {
    if (!Instance) return;
    auto& dict = Instance->_eventDictionary;
    for (EventName event : events::kAll)
        if (!dict.contains(event.view())) OpenChannel(dict, event.view());
}

void EventManager::Unsubscribe(EventName name, const Listener& listener) {
    if (!Instance) return;
    auto& dict = Instance->_eventDictionary;
    auto it = dict.find(name.view());
    if (it == dict.end()) return;
    auto& l = it->second.listeners;
    l.erase(std::remove(l.begin(), l.end(), listener), l.end());
}

void EventManager::Raise(EventName event, const Payload& payload) {
    const std::string_view name = event.view();
    EventManager* bus = Instance;
    if (!bus) return;
    const int depth = _depth;
    if (_observer) _observer->OnRaise(name, payload, depth);
    auto it = bus->_eventDictionary.find(name);
    if (it != bus->_eventDictionary.end() && !it->second.listeners.empty()) {
        std::vector<Listener>& stack = bus->_dispatchStack;
        const size_t base = stack.size();
        // Restores the depth and the stack even when a handler throws; the failure goes on to
        // the raiser.
        struct Unwind {
            std::vector<Listener>& stack;
            size_t base;
            int depth;
            ~Unwind() {
                stack.resize(base);
                _depth = depth;
            }
        } unwind{stack, base, depth};
        // The registrations as they were when the raise began.
        stack.insert(stack.end(), it->second.listeners.begin(), it->second.listeners.end());
        const size_t count = stack.size() - base;
        bool sawStale = false;
        _depth = depth + 1;
        for (size_t i = 0; i < count; ++i) {
            // A copy: a nested raise may grow the stack and move what it holds.
            const Listener l = stack[base + i];
            if (l.IsStale()) {
                sawStale = true;
                continue;
            }
            l(payload);
        }
        // Raises read the stack, never the channel, so it can be pruned now; a handler may have
        // cleared the map, so look the channel up again.
        if (sawStale) {
            auto again = bus->_eventDictionary.find(name);
            if (again != bus->_eventDictionary.end()) DropStale(again->second);
        }
    }
    if (_observer) _observer->OnRaiseEnd(name, payload, depth);
}

void EventManager::ClearEvents() {
    // The channels stay open, with their room: listening again later in the game allocates nothing.
    if (!Instance) return;
    for (auto& [name, channel] : Instance->_eventDictionary) channel.listeners.clear();
}

}  // namespace game
