#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/RoutineScheduler.h"

namespace eng {

// The turns engine systems take in a frame, in the order Engine::Step runs them. Each phase
// belongs to one kind of system, so the order between systems is this list and nothing else.
enum class Phase : uint8_t {
    PollInput,     // input back ends into Input (InputSystem)
    AppSignals,    // leaving, coming back, a stalled frame: before the clocks advance (AppLifecycle)
    Physics,       // fixed steps of game time, then their callbacks (PhysicsWorld)
    AudioClock,    // play positions follow the real time that passed (AudioSystem)
    RouteTouches,  // widgets claim their touches before any script's Update (UISystem)
    Animate,       // animators on their clocks (AnimationSystem)
    Particles,     // after the animators, so particles follow this frame's moves
    Render,        // drawing, when a frame is wanted (RenderSystem)
    AudioOutput,   // volumes and mixer gains to the device (AudioSystem)
    Count
};

using PhaseSet = uint32_t;
constexpr PhaseSet PhaseBit(Phase p) {
    return PhaseSet{1} << static_cast<int>(p);
}

// An engine part that takes its turn in the frame. It says once which phases it runs in.
class ISystem {
  public:
    virtual ~ISystem() = default;
    virtual PhaseSet phases() const = 0;
    // Called once per frame for each of its phases.
    virtual void Run(Phase phase) = 0;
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
    // Grows whenever an object or a component is marked for destruction: while it stands
    // still, nothing has started to die, so a system may keep what it last read of that.
    uint64_t destroyMarks() const { return _destroyMarks; }

    // Frame steps, called by the frame loop in order.
    void StartAndUpdate();
    void LateUpdate();
    void FlushDestroyed();

    const std::vector<std::unique_ptr<GameObject>>& roots() const { return _roots; }
    const std::vector<std::unique_ptr<GameObject>>& persistentRoots() const { return _persistent; }
    size_t behaviourCount() const { return _behaviours.size(); }

    // Unloads the current scene's objects (persistent ones stay).
    void UnloadSceneObjects();

    // Systems of one phase (several only in tests) run in the order they were added.
    void AddSystem(ISystem* s);
    void RemoveSystem(ISystem* s);
    const std::vector<ISystem*>& systems() const { return _systems; }
    // Gives every system of the phase its turn (Engine::Step calls this, phase by phase).
    void RunPhase(Phase phase);
    // A behaviour used again as if just added: started again in the next pass and updated after
    // every behaviour there is now, as a newly built one would be.
    void RestartBehaviour(Behaviour* b);

  private:
    friend class GameObject;
    World();
    ~World();
    static bool Runs(const Behaviour& b);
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
    std::array<std::vector<ISystem*>, static_cast<size_t>(Phase::Count)> _phaseSystems;
    RoutineScheduler _routines;
    uint64_t _destroyMarks = 0;
    int _buildDepth = 0;
    bool _behavioursDirty = false;
};

// Convenience for game code.
inline GameObject* CreateGameObject(std::string name, GameObject* parent = nullptr) {
    return World::Get().CreateObject(std::move(name), parent);
}
inline void Destroy(GameObject* obj) {
    World::Get().Destroy(obj);
}
inline void Destroy(Component* c) {
    World::Get().Destroy(c);
}
inline void DontDestroyOnLoad(GameObject* obj) {
    World::Get().DontDestroyOnLoad(obj);
}

}  // namespace eng
