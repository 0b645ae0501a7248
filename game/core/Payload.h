#pragma once
#include <type_traits>

#include "engine/core/Object.h"

namespace game {

// The one argument of every event: nothing, a scene object or component (a plate, a power-up),
// a plain record (a serving request), or a single float. Each event declares which (EventOf), and
// the bus converts to and from it, so raisers and listeners of one event are held to one type by
// the compiler; only observers of every event (the trace) read a Payload itself.
class Payload {
  public:
    Payload() = default;
    Payload(eng::Object* object) : _kind(object ? Kind::Object : Kind::None), _object(object) {}
    Payload(float value) : _kind(Kind::Float), _float(value) {}
    template <typename T>
    static Payload Record(const T* record) {
        Payload p;
        p._kind = record ? Kind::Record : Kind::None;
        p._record = record;
        p._recordType = TypeTag<T>();
        return p;
    }

    // The payload carrying `value`, of an event's declared type P.
    template <typename P>
    static Payload Of(P value) {
        if constexpr (std::is_same_v<P, float>) {
            return Payload(value);
        } else {
            static_assert(std::is_pointer_v<P>, "an event carries nothing, a float or a pointer");
            using T = std::remove_cv_t<std::remove_pointer_t<P>>;
            if constexpr (std::is_base_of_v<eng::Object, T>)
                return Payload(static_cast<eng::Object*>(const_cast<T*>(value)));
            else
                return Record<T>(value);
        }
    }
    // This payload as an event's declared type P (what Of made it from).
    template <typename P>
    P Get() const {
        if constexpr (std::is_same_v<P, float>) {
            return AsFloat();
        } else {
            using T = std::remove_cv_t<std::remove_pointer_t<P>>;
            if constexpr (std::is_base_of_v<eng::Object, T>)
                return As<T>();
            else
                return AsRecord<T>();
        }
    }

    bool empty() const { return _kind == Kind::None; }
    bool isObject() const { return _kind == Kind::Object; }
    bool isFloat() const { return _kind == Kind::Float; }
    eng::Object* object() const { return _kind == Kind::Object ? _object : nullptr; }
    template <typename T>
    T* As() const {
        return dynamic_cast<T*>(object());
    }
    float AsFloat() const { return _kind == Kind::Float ? _float : 0.0f; }
    template <typename T>
    const T* AsRecord() const {
        return (_kind == Kind::Record && _recordType == TypeTag<T>()) ? static_cast<const T*>(_record)
                                                                      : nullptr;
    }

  private:
    enum class Kind { None, Object, Float, Record };
    template <typename T>
    static const void* TypeTag() {
        static const char tag = 0;
        return &tag;
    }
    Kind _kind = Kind::None;
    eng::Object* _object = nullptr;
    float _float = 0.0f;
    const void* _record = nullptr;
    const void* _recordType = nullptr;
};

}  // namespace game
