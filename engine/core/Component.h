#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

namespace eng {

class GameObject;
class Transform;

// Base of everything attached to a GameObject: engine parts (renderers, bodies, animators) and
// game scripts (Behaviour).
class Component : public Object {
  public:
    GameObject* gameObject() const { return _gameObject; }
    Transform& transform() const;

    bool enabled() const { return _enabled; }
    void SetEnabled(bool e);
    bool isActiveAndEnabled() const { return _enabled && _objectActive; }
    // Destroy was called on this component or its object; it gets no more updates.
    bool IsDestroying() const { return _removing || _objectDestroying; }

  protected:
    friend class GameObject;
    friend class World;
    // Engine hooks: OnAttach right after AddComponent, OnDetach just before deletion. Systems
    // (physics, rendering, animation) keep their own lists through these.
    virtual void OnAttach() {}
    virtual void OnDetach() {}
    // Called whenever isActiveAndEnabled may have changed.
    virtual void OnActivityChanged() {}

  private:
    GameObject* _gameObject = nullptr;
    bool _enabled = true;
    bool _removing = false;
    // Copies of the object's activeInHierarchy and destruction mark, kept by the object: asked
    // of every behaviour, animator and body each frame, and the object's own flags lie far
    // from here in memory.
    bool _objectActive = true;
    bool _objectDestroying = false;
};

class Collider2D;
struct Collision2D;

// Base of game scripts, with the usual life cycle. "The first behaviour" of an object means the
// first component of this type in attachment order.
class Behaviour : public Component {
  public:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    // The base versions mark the behaviour, so the frame's passes stop calling what does
    // nothing: most scripts have no LateUpdate, many no Update.
    virtual void Update() { _noUpdate = true; }
    virtual void LateUpdate() { _noLateUpdate = true; }
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter2D(Collider2D&) {}
    virtual void OnCollisionEnter2D(const Collision2D&) {}

    bool started() const { return _started; }

    // Registers a named handler that SendMessage (and so animation events) can reach.
    void OnMessage(std::string message, std::function<void(std::string_view)> handler) {
        Keep(Message{nullptr, std::move(message), std::move(handler)});
    }
    // A literal lives as long as the program and is kept as it is: a template waking mid-game
    // registers its handlers without building a string. Only arrays bind here, so a pointer
    // into a temporary string (c_str()) takes the copying form above.
    template <size_t N>
    void OnMessage(const char (&literal)[N], std::function<void(std::string_view)> handler) {
        Keep(Message{literal, {}, std::move(handler)});
    }

    // Room for the usual handful of handlers, made now: a template built ahead and woken
    // mid-game then registers its handlers without allocating.
    void ReserveMessages() { _messages.reserve(kMessageRoom); }

  protected:
    void OnActivityChanged() override;

  private:
    friend class GameObject;
    friend class World;
    struct Message {
        const char* literal;
        std::string owned;
        std::function<void(std::string_view)> fn;
        std::string_view name() const {
            return literal ? std::string_view(literal) : std::string_view(owned);
        }
    };
    static constexpr size_t kMessageRoom = 4;
    void Keep(Message m) {
        if (_messages.empty()) _messages.reserve(kMessageRoom);
        _messages.push_back(std::move(m));
    }
    std::vector<Message> _messages;
    bool _awoken = false;
    bool _started = false;
    bool _enabledCalled = false;  // OnEnable delivered and OnDisable not yet
    bool _noUpdate = false;
    bool _noLateUpdate = false;
};

}  // namespace eng
