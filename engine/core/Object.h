#pragma once
#include <cstddef>
#include <memory>
#include <string>

namespace eng {

// Shared by an object and every Ref to it; `alive` drops when the object is really destroyed
// (end of frame), so a Ref turns false without the object having to know its handles.
struct LifeToken {
    bool alive = true;
};

class Object {
  public:
    Object();
    virtual ~Object();
    // Scene objects and components come and go all through a game (plate behaviours, effects):
    // the memory of one is kept for the next of the same size, so a game that has run a while
    // makes them without allocating.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    // Keeps at least n life tokens' memory free, so objects made in play do not allocate theirs
    // while the refs to gone objects still hold the old ones.
    static void ReserveLives(std::size_t n);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::shared_ptr<LifeToken>& lifeToken() const { return _life; }
    bool IsAlive() const { return _life->alive; }

  private:
    std::shared_ptr<LifeToken> _life;
};

// Non-owning handle to a scene object or component. False once the object has been destroyed.
template <typename T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { Reset(p); }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) {
        Reset(o.Get());
    }

    void Reset(T* p = nullptr) {
        _ptr = p;
        if (p)
            _life = static_cast<const Object*>(p)->lifeToken();
        else
            _life.reset();
    }

    // The object holds the only strong count of its token, dropped when it is destroyed: a
    // plain load of the count, not a lock() (two atomic read-modify-writes on every access).
    T* Get() const { return (_ptr && !_life.expired()) ? _ptr : nullptr; }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    // Identity comparison that also works after destruction.
    bool operator==(const Ref& o) const { return _ptr == o._ptr; }
    bool Is(const T* p) const { return _ptr == p && p != nullptr; }
    T* Raw() const { return _ptr; }

  private:
    T* _ptr = nullptr;
    std::weak_ptr<LifeToken> _life;
};

}  // namespace eng
