#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/Transform.h"

namespace eng {

class World;

class GameObject : public Object {
  public:
    ~GameObject() override;

    std::string name;
    std::string tag;
    int layer = 0;
    // A screen that opens on an event (a menu, the bill): while hidden, its pictures are left
    // out of the scene's pass ahead, and the code that shows it asks for a held picture
    // (RenderSystem::PrepareBeforeNextPicture), which rasterises them then.
    bool madeWhenShown = false;

    Transform& transform() { return _transform; }
    const Transform& transform() const { return _transform; }

    bool activeSelf() const { return _activeSelf; }
    // Kept up to date by SetActive and SetParent: asked for far more often than it changes.
    bool activeInHierarchy() const { return _activeInHierarchy; }
    void SetActive(bool active);
    bool IsDestroying() const { return _destroying; }
    bool IsPersistent() const;

    // Hierarchy; children are ordered and owned by their parent.
    GameObject* parent() const { return _parent; }
    size_t childCount() const { return _children.size(); }
    GameObject* GetChild(size_t i) const { return i < _children.size() ? _children[i].get() : nullptr; }
    // worldPositionStays keeps the world position; otherwise the local values are kept.
    void SetParent(GameObject* newParent, bool worldPositionStays = true);
    GameObject* FindChild(std::string_view childName) const;  // direct children only
    // Room made ahead for the children and components a pooled object gains in play.
    void ReserveChildren(size_t n) { _children.reserve(n); }
    void ReserveComponents(size_t n) { _components.reserve(n); }

    template <typename T, typename... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    template <typename T>
    T* GetComponent() const {
        // The same few types are asked for again and again (a body by its colliders, a plate by
        // its touch handler), and dynamic_cast over every component is dear: the last answers,
        // misses too, are kept until the list of components changes.
        const std::type_info* key = &typeid(T);
        for (const Lookup& l : _lookups)
            if (l.type == key) return static_cast<T*>(l.found);
        // Components marked for removal are still found until the end of the frame.
        T* found = nullptr;
        for (auto& c : _components)
            if ((found = dynamic_cast<T*>(c.get()))) break;
        _lookups[_nextLookup] = {key, found};
        _nextLookup = static_cast<uint8_t>((_nextLookup + 1) % kLookups);
        return found;
    }
    template <typename T>
    void GetComponents(std::vector<T*>& out) const {
        for (auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    template <typename T>
    T* GetComponentInChildren() const {
        if (auto* t = GetComponent<T>()) return t;
        for (auto& ch : _children)
            if (auto* t = ch->GetComponentInChildren<T>()) return t;
        return nullptr;
    }
    Behaviour* FirstBehaviour() const;
    size_t componentCount() const { return _components.size(); }
    Component* GetComponentAt(size_t i) const {
        return i < _components.size() ? _components[i].get() : nullptr;
    }

    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

    // Calls every handler registered under `message` by this object's behaviours (animation
    // events use this). Returns whether anyone listened.
    bool SendMessage(std::string_view message, std::string_view arg = {});

  private:
    friend class World;
    friend class Component;
    GameObject(std::string name, World* world);
    void Attach(std::unique_ptr<Component> c);
    void PropagateActivity();
    void AwakeTree();
    void RefreshActiveInHierarchy();
    void MarkDestroying() {
        _destroying = true;
        for (auto& c : _components) c->_objectDestroying = true;
    }

    World* _world;
    Transform _transform;
    GameObject* _parent = nullptr;
    std::vector<std::unique_ptr<GameObject>> _children;
    std::vector<std::unique_ptr<Component>> _components;
    struct Lookup {
        const std::type_info* type = nullptr;
        void* found = nullptr;  // a T* for `type`
    };
    static constexpr size_t kLookups = 4;
    void ForgetLookups() {
        _lookups = {};
        _nextLookup = 0;
    }
    mutable std::array<Lookup, kLookups> _lookups{};
    mutable uint8_t _nextLookup = 0;
    bool _activeSelf = true;
    bool _activeInHierarchy = true;
    bool _destroying = false;
    bool _persistent = false;
};

}  // namespace eng
