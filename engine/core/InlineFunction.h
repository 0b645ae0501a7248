/*
 * Stores a callable in a fixed buffer and reaches it through a table of three function pointers,
 * one table per callable type. The table pointer is also the full-or-empty flag: construction sets
 * it, a move hands it over and Reset clears it. Calling requires a non-empty object, which
 * operator bool tells.
 */
#pragma once
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace eng {

template <typename Signature, size_t Room>
class InlineFunction;

// A move-only callable kept inside the object itself, never on the heap: a callable that does not
// fit in Room bytes is refused when the program is built, where std::function would allocate.
template <typename R, typename... Args, size_t Room>
class InlineFunction<R(Args...), Room> {
  public:
    InlineFunction() = default;
    // The condition keeps InlineFunction itself out; otherwise a non-const lvalue would pick this
    // constructor over the deleted copy.
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, InlineFunction>>>
    InlineFunction(F&& f) {  // NOLINT: converts like std::function
        using Fn = std::decay_t<F>;
        static_assert(sizeof(Fn) <= Room, "callable too big for its inline room");
        static_assert(alignof(Fn) <= alignof(std::max_align_t), "callable over-aligned");
        static_assert(std::is_nothrow_move_constructible_v<Fn>, "callable must move without throwing");
        ::new (static_cast<void*>(_room)) Fn(std::forward<F>(f));
        _ops = &OpsFor<Fn>::kOps;
    }
    InlineFunction(InlineFunction&& o) noexcept { MoveFrom(o); }
    InlineFunction& operator=(InlineFunction&& o) noexcept {
        // Without this check, assigning an object to itself would destroy its callable and leave
        // it empty.
        if (this != &o) {
            Reset();
            MoveFrom(o);
        }
        return *this;
    }
    InlineFunction(const InlineFunction&) = delete;
    InlineFunction& operator=(const InlineFunction&) = delete;
    ~InlineFunction() { Reset(); }

    explicit operator bool() const { return _ops != nullptr; }
    R operator()(Args... args) { return _ops->call(_room, std::forward<Args>(args)...); }

  private:
    struct Ops {
        // Args&& spares by-value arguments one more move on their way through the pointer.
        R (*call)(void*, Args&&...);
        void (*move)(void* to, void* from) noexcept;  // move-constructs, then destroys the source
        void (*destroy)(void*) noexcept;
    };
    template <typename Fn>
    struct OpsFor {
        static R Call(void* p, Args&&... args) { return (*static_cast<Fn*>(p))(std::forward<Args>(args)...); }
        static void Move(void* to, void* from) noexcept {
            ::new (to) Fn(std::move(*static_cast<Fn*>(from)));
            static_cast<Fn*>(from)->~Fn();
        }
        static void Destroy(void* p) noexcept { static_cast<Fn*>(p)->~Fn(); }
        static constexpr Ops kOps{&Call, &Move, &Destroy};
    };

    void MoveFrom(InlineFunction& o) noexcept {
        if (!o._ops) return;
        o._ops->move(_room, o._room);
        // The move has already destroyed the source's callable, so the source must become empty or
        // its destructor would destroy it again.
        _ops = std::exchange(o._ops, nullptr);
    }
    void Reset() noexcept {
        // Cleared first, so the object already reads as empty while the callable's destructor
        // runs.
        if (_ops) std::exchange(_ops, nullptr)->destroy(_room);
    }

    alignas(std::max_align_t) unsigned char _room[Room];
    const Ops* _ops = nullptr;
};

}  // namespace eng
