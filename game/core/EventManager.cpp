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
        _snapshots.resize(8);
        for (auto& s : _snapshots) s.reserve(32);
        return;
    }
    if (Instance != this) eng::Destroy(gameObject());
}

void EventManager::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

const Event* EventManager::FindChannel(std::string_view name) const {
    auto it = _eventDictionary.find(name);
    return it == _eventDictionary.end() ? nullptr : &it->second;
}

void EventManager::StartListening(std::string_view name, const Listener& listener) {
    if (!Instance) {
        eng::Log::Error("StartListening('%.*s') before the event bus exists; ignored", static_cast<int>(name.size()),
                        name.data());
        return;
    }
    auto& dict = Instance->_eventDictionary;
    auto it = dict.find(name);
    if (it == dict.end()) it = dict.emplace(std::string(name), Event{}).first;
    it->second.listeners.push_back(listener);
}

void EventManager::StopListening(std::string_view name, const Listener& listener) {
    if (!Instance) return;
    auto& dict = Instance->_eventDictionary;
    auto it = dict.find(name);
    if (it == dict.end()) return;
    auto& l = it->second.listeners;
    l.erase(std::remove(l.begin(), l.end(), listener), l.end());
}

void EventManager::TriggerEvent(std::string_view name, const Payload& payload) {
    EventManager* bus = Instance;
    if (!bus) return;
    const int depth = _depth;
    if (_observer) _observer->OnRaise(name, payload, depth);
    // Restores the depth even when a handler throws; the failure goes on to the raiser.
    struct DepthGuard {
        int saved;
        ~DepthGuard() { _depth = saved; }
    } guard{depth};
    auto it = bus->_eventDictionary.find(name);
    if (it != bus->_eventDictionary.end() && !it->second.listeners.empty()) {
        if (static_cast<size_t>(depth) >= bus->_snapshots.size()) bus->_snapshots.resize(depth + 1);
        // The registrations as they were when the raise began.
        std::vector<Listener>& snapshot = bus->_snapshots[depth];
        snapshot.assign(it->second.listeners.begin(), it->second.listeners.end());
        _depth = depth + 1;
        for (size_t i = 0; i < snapshot.size(); ++i) {
            const Listener& l = snapshot[i];
            if (l.IsStale()) continue;
            l(payload);
        }
        snapshot.clear();
        _depth = depth;
    }
    if (_observer) _observer->OnRaiseEnd(name, payload, depth);
}

void EventManager::ClearEvents() {
    if (Instance) Instance->_eventDictionary.clear();
}

}  // namespace game
