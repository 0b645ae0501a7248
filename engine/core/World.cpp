/*
 * Owns the trees of live objects and takes their scripts through awake, start, update, late update
 * and destruction. Destroy marks and queues; FlushDestroyed later takes the queued objects and
 * components from their owners, tells their scripts and frees them. A script that leaves has its
 * entry in the behaviour list set to null, so loops by index keep their place until the flush
 * closes the gaps. Systems are sorted into one list per phase when added, and RunPhase walks the
 * list asked for.
 */
#include "engine/core/World.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace eng {

namespace {
World* g_world = nullptr;
}

World::World() {
    _behaviours.reserve(512);
    // The queues trade buffers with their scratch lists at every flush: all four get the room.
    _destroyQueue.reserve(64);
    _removeQueue.reserve(64);
    _scratchDestroy.reserve(64);
    _scratchRemove.reserve(64);
}

World::~World() {
    _routines.Clear();
    UnloadSceneObjects();
    auto persistent = std::move(_persistent);
    _persistent.clear();
    for (auto& p : persistent) DestroyNow(std::move(p));
}

World& World::Get() {
    if (!g_world) g_world = new World();
    return *g_world;
}

void World::ResetAll() {
    if (!g_world) return;
    World* w = g_world;
    g_world = nullptr;
    auto systems = w->_systems;
    delete w;
    // Systems outlive a reset only if their owner re-registers them.
    (void)systems;
}

GameObject* World::CreateObject(std::string name, GameObject* parent) {
    std::unique_ptr<GameObject> obj(new GameObject(std::move(name), this));
    GameObject* raw = obj.get();
    if (parent) {
        raw->_parent = parent;
        raw->RefreshActiveInHierarchy();
        parent->_children.push_back(std::move(obj));
    } else {
        _roots.push_back(std::move(obj));
    }
    // Moving the unique_ptr does not move the object, so this pointer stays good when the owning
    // list grows.
    return raw;
}

void World::Destroy(GameObject* obj) {
    if (!obj || obj->_destroying) return;
    ++_destroyMarks;
    // Marks the whole subtree so none of it is updated again this frame.
    std::vector<GameObject*>& stack = _markStack;
    stack.clear();
    stack.push_back(obj);
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        g->MarkDestroying();
        for (auto& c : g->_children) stack.push_back(c.get());
    }
    // Only the top of the subtree is queued: DestroyNow takes the children along with it.
    _destroyQueue.emplace_back(obj);
}

void World::Destroy(Component* c) {
    if (!c || c->_removing) return;
    ++_destroyMarks;
    c->_removing = true;
    _removeQueue.emplace_back(c);
}

void World::DontDestroyOnLoad(GameObject* obj) {
    // Whole trees are kept, so a child passed in keeps its root and everything under it.
    if (!obj) return;
    while (obj->_parent) obj = obj->_parent;
    if (obj->_persistent) return;
    auto it = std::find_if(_roots.begin(), _roots.end(), [&](auto& p) { return p.get() == obj; });
    if (it == _roots.end()) return;
    // Detach reads this flag to know which of the two root lists to search.
    obj->_persistent = true;
    _persistent.push_back(std::move(*it));
    _roots.erase(it);
}

// Depth first, an object before its children. A match that is being destroyed is passed over, so
// another object of the same name can still be found.
static GameObject* FindIn(GameObject* g, std::string_view name) {
    if (g->name == name && !g->IsDestroying()) return g;
    for (size_t i = 0; i < g->childCount(); ++i)
        if (GameObject* r = FindIn(g->GetChild(i), name)) return r;
    return nullptr;
}

GameObject* World::Find(std::string_view name) const {
    for (auto& r : _roots)
        if (GameObject* g = FindIn(r.get(), name)) return g;
    for (auto& r : _persistent)
        if (GameObject* g = FindIn(r.get(), name)) return g;
    return nullptr;
}

// Only the outermost batch awakens objects: with two batches open, the first call takes the depth
// from 2 to 1 and returns. A call with no open batch does nothing.
void World::EndBuild() {
    if (_buildDepth == 0) return;
    if (--_buildDepth > 0) return;
    // Awake may build more objects; take them all.
    for (size_t i = 0; i < _pendingAwake.size(); ++i) {
        GameObject* g = _pendingAwake[i].Get();
        if (g && g->activeInHierarchy()) g->AwakeTree();
    }
    _pendingAwake.clear();
}

// isActiveAndEnabled() and not IsDestroying(): asked of every behaviour twice a frame.
bool World::Runs(const Behaviour& b) {
    return b._enabled && !b._removing && b._objectActive && !b._objectDestroying;
}

void World::StartAndUpdate() {
    // The count is taken once, so behaviours added during this pass wait for the next one. The
    // starts are finished before the first Update runs.
    const size_t n = _behaviours.size();
    for (size_t i = 0; i < n; ++i) {
        // Read by index each time: a callback may grow the list and move its storage, or turn
        // entries null.
        Behaviour* b = _behaviours[i];
        if (!b || b->_started || !b->_awoken || !Runs(*b)) continue;
        // Set before the call, so a RestartBehaviour made from within Start is not overwritten.
        b->_started = true;
        b->Start();
    }
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = _behaviours[i];
        if (!b || !b->_started || b->_noUpdate || !Runs(*b)) continue;
        b->Update();
    }
}

void World::RestartBehaviour(Behaviour* b) {
    auto it = std::find(_behaviours.begin(), _behaviours.end(), b);
    if (it == _behaviours.end()) return;
    *it = nullptr;
    // The old entry becomes null instead of being erased, which would shift a loop in progress.
    // The new entry lies past the count that loop took, so it starts in the next pass.
    _behavioursDirty = true;
    _behaviours.push_back(b);
    b->_started = false;
}

void World::LateUpdate() {
    const size_t n = _behaviours.size();
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = _behaviours[i];
        // A behaviour made during Update has not started yet, so it gets no LateUpdate before its
        // Start.
        if (!b || !b->_started || b->_noLateUpdate || !Runs(*b)) continue;
        b->LateUpdate();
    }
}

// Takes the object out of the list that owns it and hands ownership to the caller. Null means it
// was not in that list, and nothing was changed.
std::unique_ptr<GameObject> World::Detach(GameObject* obj) {
    auto& list = obj->_parent ? obj->_parent->_children : (obj->_persistent ? _persistent : _roots);
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == obj; });
    if (it == list.end()) return nullptr;
    std::unique_ptr<GameObject> out = std::move(*it);
    list.erase(it);
    obj->_parent = nullptr;
    obj->RefreshActiveInHierarchy();
    return out;
}

// A behaviour hears OnDisable before OnDestroy, and each only if the matching earlier step
// happened: being enabled, being awoken. The caller still owns the component and frees it
// afterwards.
void World::DetachComponent(Component* c) {
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        if (b->_enabledCalled) {
            b->_enabledCalled = false;
            b->OnDisable();
        }
        if (b->_awoken) b->OnDestroy();
        auto it = std::find(_behaviours.begin(), _behaviours.end(), b);
        if (it != _behaviours.end()) {
            *it = nullptr;
            _behavioursDirty = true;
        }
    }
    c->OnDetach();
}

void World::DestroyNow(std::unique_ptr<GameObject> obj) {
    // Pre-order: the object's own scripts hear of it before its children's. The lists are kept
    // between calls; a destroy from within a destroy (World teardown) gets lists of its own.
    std::vector<GameObject*> ownOrder, ownStack;
    const bool nested = _destroyingNow;
    _destroyingNow = true;
    std::vector<GameObject*>& order = nested ? ownOrder : _destroyOrder;
    std::vector<GameObject*>& stack = nested ? ownStack : _destroyStack;
    ++_destroyMarks;
    order.clear();
    stack.clear();
    stack.push_back(obj.get());
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        g->MarkDestroying();
        order.push_back(g);
        // Pushed last to first, so the stack gives them back first to last: children A and B go on
        // as B, A and are visited as A, B.
        for (size_t i = g->_children.size(); i-- > 0;) stack.push_back(g->_children[i].get());
    }
    // The scripts are told while the whole tree still exists; its memory goes at the reset below.
    for (GameObject* g : order) {
        _routines.StopAll(g);
        for (size_t i = 0; i < g->_components.size(); ++i) DetachComponent(g->_components[i].get());
    }
    order.clear();
    _destroyingNow = nested;
    obj.reset();
}

void World::FlushDestroyed() {
    // Destroying may queue more (OnDestroy handlers); loop until nothing is left.
    while (!_removeQueue.empty() || !_destroyQueue.empty()) {
        // The swap takes the batch away from the queue, so requests made by handlers land in the
        // emptied queue and wait for the next round instead of growing the list being walked.
        _scratchRemove.swap(_removeQueue);
        for (auto& r : _scratchRemove) {
            Component* c = r.Get();
            if (!c) continue;
            GameObject* g = c->_gameObject;
            DetachComponent(c);
            auto it = std::find_if(g->_components.begin(), g->_components.end(),
                                   [&](auto& p) { return p.get() == c; });
            if (it != g->_components.end()) g->_components.erase(it);
            g->ForgetLookups();
        }
        _scratchRemove.clear();
        _scratchDestroy.swap(_destroyQueue);
        for (auto& r : _scratchDestroy) {
            GameObject* g = r.Get();
            if (!g) continue;
            if (auto owned = Detach(g)) DestroyNow(std::move(owned));
        }
        _scratchDestroy.clear();
    }
    // Closing the gaps shifts indices, so a flush must not run from inside StartAndUpdate or
    // LateUpdate.
    if (_behavioursDirty) {
        _behaviours.erase(std::remove(_behaviours.begin(), _behaviours.end(), nullptr), _behaviours.end());
        _behavioursDirty = false;
    }
}

void World::UnloadSceneObjects() {
    // Moved out first, so objects made by handlers during the unload go into the emptied list, not
    // the one being walked.
    auto roots = std::move(_roots);
    _roots.clear();
    for (auto& r : roots) DestroyNow(std::move(r));
    FlushDestroyed();
}

// phases() is asked here only, so a system that changes its answer later must be removed and added
// again.
void World::AddSystem(ISystem* s) {
    _systems.push_back(s);
    for (size_t p = 0; p < _phaseSystems.size(); ++p)
        if (s->phases() & PhaseBit(static_cast<Phase>(p))) _phaseSystems[p].push_back(s);
}

void World::RemoveSystem(ISystem* s) {
    _systems.erase(std::remove(_systems.begin(), _systems.end(), s), _systems.end());
    for (auto& list : _phaseSystems) list.erase(std::remove(list.begin(), list.end(), s), list.end());
}

void World::RunPhase(Phase phase) {
    const auto& list = _phaseSystems[static_cast<size_t>(phase)];
    // The size is read at each step, so a system that another one adds to this phase still gets
    // its turn.
    for (size_t i = 0; i < list.size(); ++i) list[i]->Run(phase);
}

}  // namespace eng
