#pragma once
#include "engine/core/Object.h"

namespace game {

// The one argument of every event: nothing, a scene object or component (a plate, a power-up),
// a plain record (a serving request), or a single float. Listeners know from the event name which
// it is; nothing checks it.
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
