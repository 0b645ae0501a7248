#pragma once
#include <memory>
#include <type_traits>

#include "engine/core/Object.h"
#include "game/core/Payload.h"

namespace game {

// A handler bound to its owner. Two listeners are equal when owner and handler are equal, however
// they were made, so `Listener::Of<&HungerBar::OnSushiTapped>(this)` made twice compares equal.
// When the owner is a scene object, the listener knows when it has been destroyed.
class Listener {
  public:
    Listener() = default;

    template <auto Method, typename C>
    static Listener Of(C* owner) {
        Listener l;
        l._owner = owner;
        l._thunk = &Thunk<Method, C>;
        if constexpr (std::is_base_of_v<eng::Object, C>) {
            if (owner) {
                l._life = static_cast<eng::Object*>(owner)->lifeToken();
                l._tracked = true;
            }
        }
        return l;
    }

    // For owners that are not scene objects themselves but live and die with one (the modes of
    // the game flow machine live with its animator): stale once `lifeHolder` is destroyed.
    template <auto Method, typename C>
    static Listener Of(C* owner, const eng::Object* lifeHolder) {
        Listener l = Of<Method>(owner);
        if (lifeHolder) {
            l._life = lifeHolder->lifeToken();
            l._tracked = true;
        }
        return l;
    }

    void operator()(const Payload& p) const { _thunk(_owner, p); }
    bool operator==(const Listener& o) const { return _owner == o._owner && _thunk == o._thunk; }
    bool valid() const { return _thunk != nullptr; }
    // The owner was a scene object and is gone.
    bool IsStale() const {
        if (!_tracked) return false;
        auto l = _life.lock();
        return !l || !l->alive;
    }
    const void* owner() const { return _owner; }

  private:
    template <auto Method, typename C>
    static void Thunk(void* owner, const Payload& p) {
        (static_cast<C*>(owner)->*Method)(p);
    }
    void* _owner = nullptr;
    void (*_thunk)(void*, const Payload&) = nullptr;
    std::weak_ptr<eng::LifeToken> _life;
    bool _tracked = false;
};

}  // namespace game
