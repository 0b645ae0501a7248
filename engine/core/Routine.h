#pragma once
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

namespace eng {

// A C++20 coroutine run by the engine on behalf of a host GameObject. It starts when handed to
// GameObject::StartRoutine, runs until its first wait, and is resumed by the scheduler once per
// frame when its wait is over. A routine may co_await another Routine, which then runs to its end
// first.
class Routine {
  public:
    enum class WaitKind : uint8_t { NextFrame, GameSeconds, RealSeconds, Until, EndOfFrame, Child };

    struct promise_type {
        WaitKind wait = WaitKind::NextFrame;
        double until = 0.0;
        bool (*predicate)(void*) = nullptr;
        void* predicateState = nullptr;
        std::coroutine_handle<promise_type> child;  // innermost-first chain while awaiting a child
        std::coroutine_handle<promise_type> parent;
        bool done = false;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto& p = h.promise();
                p.done = true;
                if (p.parent) {
                    p.parent.promise().child = {};
                    return p.parent;
                }
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        // Coroutine frames come from a pool made with the program, so starting a routine in a
        // game never touches the heap.
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : _h(h) {}
    Routine(Routine&& o) noexcept : _h(std::exchange(o._h, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Destroy();
            _h = std::exchange(o._h, {});
        }
        return *this;
    }
    ~Routine() { Destroy(); }

    Handle Release() { return std::exchange(_h, {}); }
    bool valid() const { return static_cast<bool>(_h); }

    // Awaiting a routine runs it as a child until it ends.
    bool await_ready() const noexcept { return !_h || _h.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept {
        parent.promise().wait = WaitKind::Child;
        parent.promise().child = _h;
        _h.promise().parent = parent;
        return _h;
    }
    void await_resume() const noexcept {}

  private:
    void Destroy() {
        if (_h) _h.destroy();
        _h = {};
    }
    Handle _h;
};

namespace detail {
struct WaitAwaiter {
    Routine::WaitKind kind;
    double until = 0.0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = kind;
        h.promise().until = until;
    }
    void await_resume() const noexcept {}
};
}  // namespace detail

detail::WaitAwaiter NextFrame();
detail::WaitAwaiter EndOfFrame();
// Game time: stands still while the time scale is 0.
detail::WaitAwaiter WaitForSeconds(float seconds);
// Real time: runs on while the game is paused.
detail::WaitAwaiter WaitForSecondsRealtime(float seconds);

// Resumes once pred() is true, checked once a frame. Give it a named predicate (a local lambda)
// when the predicate owns anything with a destructor: GCC 12 can destroy a temporary inside a
// co_await expression twice.
template <typename Pred>
struct WaitUntil {
    Pred pred;
    explicit WaitUntil(Pred p) : pred(std::move(p)) {}
    bool await_ready() { return pred(); }
    void await_suspend(Routine::Handle h) noexcept {
        h.promise().wait = Routine::WaitKind::Until;
        h.promise().predicate = [](void* s) { return (*static_cast<Pred*>(s))(); };
        h.promise().predicateState = &pred;
    }
    void await_resume() const noexcept {}
};

}  // namespace eng
