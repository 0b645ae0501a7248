/*
 * Keeps a tree of objects, each owning its components and children, and carries activity changes
 * down it. A change first refreshes the cached active flags of the affected subtree and only then
 * calls the components' hooks, so a hook sees finished flags. Attaching and reparenting lead into
 * the same hooks. Messages go to the handlers of the object's own behaviours, while routines are
 * passed on to the world.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace eng {

GameObject::GameObject(std::string n, World* world) : name(std::move(n)), _world(world), _transform(this) {}

GameObject::~GameObject() = default;

void GameObject::RefreshActiveInHierarchy() {
    const bool now = _activeSelf && (!_parent || _parent->_activeInHierarchy);
    if (now == _activeInHierarchy) return;  // the subtree below agrees already
    _activeInHierarchy = now;
    for (auto& c : _components) c->_objectActive = now;
    for (auto& ch : _children) ch->RefreshActiveInHierarchy();
}

bool GameObject::IsPersistent() const {
    const GameObject* g = this;
    while (g->_parent) g = g->_parent;
    // Only the root's mark counts: one set on a child has no effect while it has a parent.
    return g->_persistent;
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    RefreshActiveInHierarchy();
    if (_parent && !_parent->activeInHierarchy()) return;  // nothing changes below an inactive parent
    PropagateActivity();
}

void GameObject::PropagateActivity() {
    // Index loops: handlers may add components or children while we walk.
    for (size_t i = 0; i < _components.size(); ++i) _components[i]->OnActivityChanged();
    for (size_t i = 0; i < _children.size(); ++i) {
        GameObject* ch = _children[i].get();
        // A child switched off itself was inactive before and stays so, which leaves its subtree
        // nothing to hear.
        if (ch->_activeSelf) ch->PropagateActivity();
    }
}

void GameObject::AwakeTree() {
    PropagateActivity();
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->_gameObject = this;
    raw->_objectActive = _activeInHierarchy;
    raw->_objectDestroying = _destroying;
    _components.push_back(std::move(c));
    ForgetLookups();
    if (auto* b = dynamic_cast<Behaviour*>(raw)) _world->RegisterBehaviour(b);
    raw->OnAttach();
    // While the world is building, the hook waits: a run of attachments to one object queues it
    // once, since only the queue's last entry is compared.
    if (_world->_buildDepth > 0) {
        if (_world->_pendingAwake.empty() || !_world->_pendingAwake.back().Is(this)) _world->QueueAwake(this);
        return;
    }
    raw->OnActivityChanged();
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
    if (newParent == _parent) return;
    // The walk starts at newParent itself, so making an object its own parent is refused too.
    for (GameObject* g = newParent; g; g = g->_parent)
        if (g == this) {
            Log::Error("SetParent: '%s' cannot become a child of its own descendant", name.c_str());
            return;
        }
    // Read before Detach: the active flag and the world pose must be those under the old parent.
    const bool wasActive = activeInHierarchy();
    const Vec2 worldPos = _transform.position();
    const float worldRot = _transform.rotation();
    std::unique_ptr<GameObject> self = _world->Detach(this);
    if (!self) return;
    if (newParent) {
        _parent = newParent;
        newParent->_children.push_back(std::move(self));
    } else {
        _parent = nullptr;
        _world->_roots.push_back(std::move(self));
    }
    RefreshActiveInHierarchy();
    if (worldPositionStays) {
        _transform.SetPosition(worldPos);
        _transform.SetRotation(worldRot);
    }
    // Moving between two equally active parents calls no hooks.
    if (wasActive != activeInHierarchy()) PropagateActivity();
}

GameObject* GameObject::FindChild(std::string_view childName) const {
    for (auto& c : _children)
        if (c->name == childName) return c.get();
    return nullptr;
}

Behaviour* GameObject::FirstBehaviour() const {
    for (auto& c : _components)
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) return b;
    return nullptr;
}

RoutineId GameObject::StartRoutine(Routine routine) {
    return _world->routines().Start(this, std::move(routine));
}
void GameObject::StopRoutine(RoutineId id) {
    _world->routines().Stop(id);
}
void GameObject::StopAllRoutines() {
    _world->routines().StopAll(this);
}

bool GameObject::SendMessage(std::string_view message, std::string_view arg) {
    bool any = false;
    // The size is read afresh each turn, so a component that a handler attaches is still reached
    // by this message.
    for (size_t i = 0; i < _components.size(); ++i) {
        auto* b = dynamic_cast<Behaviour*>(_components[i].get());
        if (!b || b->IsDestroying()) continue;
        for (size_t k = 0; k < b->_messages.size(); ++k)
            if (b->_messages[k].name() == message) {
                any = true;
                b->_messages[k].fn(arg);
            }
    }
    return any;
}

}  // namespace eng
