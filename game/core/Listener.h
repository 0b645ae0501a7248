#pragma once
#include <memory>
#include <type_traits>

#include "engine/core/Object.h"
#include "game/core/Payload.h"

namespace game {

template <typename P>
class TypedListener;

namespace detail {
// What a handler method takes: nothing (void), the event's payload type, or a Payload itself
// (observers of any event).
template <typename M>
struct HandlerArg;
template <typename C>
struct HandlerArg<void (C::*)()> {
    using type = void;
};
template <typename C, typename A>
struct HandlerArg<void (C::*)(A)> {
    using type = std::remove_cvref_t<A>;
};
}  // namespace detail

// A handler bound to its owner. Two listeners are equal when owner and handler are equal, however
// they were made, so `Listener::Of<&HungerBar::OnSushiTapped>(this)` made twice compares equal.
// When the owner is a scene object, the listener knows when it has been destroyed.
class Listener {
  public:
    Listener() = default;

    // Typed by what the method takes, so the bus can check it against the event.
    template <auto Method, typename C>
    static TypedListener<typename detail::HandlerArg<decltype(Method)>::type> Of(C* owner);
    template <auto Method, typename C>
    static TypedListener<typename detail::HandlerArg<decltype(Method)>::type> Of(
        C* owner, const eng::Object* lifeHolder);

    void operator()(const Payload& p) const { _thunk(_owner, p); }
    bool operator==(const Listener& o) const { return _owner == o._owner && _thunk == o._thunk; }
    bool valid() const { return _thunk != nullptr; }
    // The owner was a scene object and is gone.
    bool IsStale() const {
        // Only the owner holds its token strongly (see eng::Ref::Get).
        return _tracked && _life.expired();
    }
    const void* owner() const { return _owner; }

  private:
    template <auto Method, typename C>
    static Listener Make(C* owner) {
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

    template <auto Method, typename C>
    static void Thunk(void* owner, const Payload& p) {
        using A = typename detail::HandlerArg<decltype(Method)>::type;
        C* self = static_cast<C*>(owner);
        if constexpr (std::is_void_v<A>)
            (self->*Method)();
        else if constexpr (std::is_same_v<A, Payload>)
            (self->*Method)(p);
        else
            (self->*Method)(p.Get<A>());
    }
    void* _owner = nullptr;
    void (*_thunk)(void*, const Payload&) = nullptr;
    std::weak_ptr<eng::LifeToken> _life;
    bool _tracked = false;
};

// A listener that takes P: what the events of payload type P accept (Payload: any event).
template <typename P>
class TypedListener {
  public:
    TypedListener() = default;
    explicit TypedListener(Listener l) : _l(l) {}
    const Listener& erased() const { return _l; }
    operator const Listener&() const { return _l; }
    void operator()(const Payload& p) const { _l(p); }
    bool operator==(const TypedListener& o) const { return _l == o._l; }
    bool valid() const { return _l.valid(); }
    bool IsStale() const { return _l.IsStale(); }

  private:
    Listener _l;
};

template <auto Method, typename C>
TypedListener<typename detail::HandlerArg<decltype(Method)>::type> Listener::Of(C* owner) {
    return TypedListener<typename detail::HandlerArg<decltype(Method)>::type>(Make<Method>(owner));
}

// For owners that are not scene objects themselves but live and die with one (the modes of the
// game flow machine live with its animator): stale once `lifeHolder` is destroyed.
template <auto Method, typename C>
TypedListener<typename detail::HandlerArg<decltype(Method)>::type> Listener::Of(
    C* owner, const eng::Object* lifeHolder) {
    Listener l = Make<Method>(owner);
    if (lifeHolder) {
        l._life = lifeHolder->lifeToken();
        l._tracked = true;
    }
    return TypedListener<typename detail::HandlerArg<decltype(Method)>::type>(l);
}

}  // namespace game
