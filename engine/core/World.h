#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/routine/RoutineScheduler.h"

namespace eng {

// An engine part that takes its turn in the frame (physics, animation, rendering, input).
class ISystem {
public:
    virtual ~ISystem() = default;
    virtual void PollInput() {}
    virtual void Physics(float /*gameDelta*/) {}
    virtual void Animate() {}
    virtual void Render() {}
    virtual void EndFrame() {}
    virtual void BeforeSceneUnload() {}
    virtual void AfterSceneLoad() {}
};

// Every live object of the run: the current scene's roots, the objects kept across loads, the
// behaviours in creation order, and what is waiting to be destroyed.
class World {
public:
    static World& Get();
    // Throws everything away (tests use this between cases).
    static void ResetAll();

    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    void Destroy(GameObject* obj);
    void Destroy(Component* c);
    void DontDestroyOnLoad(GameObject* obj);
    GameObject* Find(std::string_view name) const;  // first root or descendant with that name

    // Adding components inside a build batch delays Awake until the whole batch is built, so a
    // template's scripts see their finished children.
    void BeginBuild() { ++_buildDepth; }
    void EndBuild();

    RoutineScheduler& routines() { return _routines; }

    // Frame steps, called by the frame loop in order.
    void StartAndUpdate();
    void LateUpdate();
    void FlushDestroyed();

    const std::vector<std::unique_ptr<GameObject>>& roots() const { return _roots; }
    const std::vector<std::unique_ptr<GameObject>>& persistentRoots() const { return _persistent; }
    size_t behaviourCount() const { return _behaviours.size(); }

    // Unloads the current scene's objects (persistent ones stay).
    void UnloadSceneObjects();

    void AddSystem(ISystem* s) { _systems.push_back(s); }
    void RemoveSystem(ISystem* s);
    const std::vector<ISystem*>& systems() const { return _systems; }

private:
    friend class GameObject;
    World();
    ~World();
    void RegisterBehaviour(Behaviour* b) { _behaviours.push_back(b); }
    void QueueAwake(GameObject* obj) { _pendingAwake.push_back(obj); }
    void DestroyNow(std::unique_ptr<GameObject> obj);
    std::unique_ptr<GameObject> Detach(GameObject* obj);
    void DetachComponent(Component* c);

    std::vector<std::unique_ptr<GameObject>> _roots;
    std::vector<std::unique_ptr<GameObject>> _persistent;
    std::vector<Behaviour*> _behaviours;
    std::vector<Ref<GameObject>> _destroyQueue;
    std::vector<Ref<Component>> _removeQueue;
    std::vector<Ref<GameObject>> _scratchDestroy;
    std::vector<Ref<Component>> _scratchRemove;
    // Kept between destroys, so destroying allocates nothing once they have grown.
    std::vector<GameObject*> _markStack;
    std::vector<GameObject*> _destroyOrder;
    std::vector<GameObject*> _destroyStack;
    bool _destroyingNow = false;
    std::vector<Ref<GameObject>> _pendingAwake;
    std::vector<ISystem*> _systems;
    RoutineScheduler _routines;
    int _buildDepth = 0;
    bool _behavioursDirty = false;
};

// Convenience for game code.
inline GameObject* CreateGameObject(std::string name, GameObject* parent = nullptr) {
    return World::Get().CreateObject(std::move(name), parent);
}
inline void Destroy(GameObject* obj) { World::Get().Destroy(obj); }
inline void Destroy(Component* c) { World::Get().Destroy(c); }
inline void DontDestroyOnLoad(GameObject* obj) { World::Get().DontDestroyOnLoad(obj); }

}  // namespace eng
