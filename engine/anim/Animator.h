#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/anim/StateMachineBehaviour.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace eng {

class Graphic;

enum class AnimatorUpdateMode : uint8_t {
    Normal,        // game time (Time::deltaTime): stands still while the time scale is 0
    UnscaledTime,  // real time (Time::unscaledDeltaTime): menus, faders, the game flow
};

// Plays an AnimatorController on its GameObject. The AnimationSystem updates every enabled
// animator on an active object once per frame, after routines, in creation order.
//
// One update, with dt taken from the update mode:
//  0. A dt of 0 (the game clock stopped) changes nothing at all.
//  1. The first update after creation, SetController or Rebind enters the current state (the
//     default one): OnStateEnter of its behaviours.
//  2. Transitions: the any-state ones, then those of the current state, each in the order added.
//     The first whose conditions hold (and whose exit time is reached) is taken at once: its
//     triggers are consumed, OnStateExit of the old state's behaviours runs, then OnStateEnter of
//     the new state's, which starts at time 0. At most one transition per update.
//  3. The state's time advances by dt x state speed x animator speed (a product of 0 or less
//     holds it; clips do not play backwards).
//  4. The clip is sampled at the new time and written to its targets.
//  5. Clip events whose time was crossed are sent, in time order, with SendMessage on this
//     object: those after the old time up to and including the new time, plus those exactly at
//     the start when the state was just entered. A looping clip sends its events once per pass
//     (an event at the clip's end too), a non-looping one each event once.
//  6. OnStateUpdate of the current state's behaviours.
// When a callback destroys or disables the animator, deactivates its object, or changes its state
// itself (Play, Rebind, SetController), the rest of that update is skipped. Switching the
// animator or its object off and on again keeps its state and time.
//
// Bindings: every (child path, property) that any clip of the controller animates is resolved,
// and its value at that moment kept as the rest pose that Rebind restores, the first time the
// animator is needed after getting its controller: when it wakes up active (at the end of a
// template's build), or its first update, Play or Rebind. A target that could not be found then
// (or has since been destroyed) is looked up again when a state animating it is entered.
class Animator : public Component {
  public:
    Animator();
    ~Animator() override;

    void SetController(std::shared_ptr<const AnimatorController> controller);
    const AnimatorController* controller() const { return _controller.get(); }

    // Multiplies every state's speed.
    float speed = 1.0f;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;

    // Parameters; an unknown name, or one of another kind, is logged and ignored.
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool IsTriggerSet(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;

    // Switches to the state now (OnStateExit of the old, OnStateEnter of the new) and shows the
    // pose at normalizedTime; its events from that point on are sent by the next update.
    void Play(std::string_view stateName, float normalizedTime = 0.0f);
    // Back to the default state (entered again by the next update, after OnStateExit of the
    // current one now), parameters at their defaults, and the rest pose written back.
    void Rebind();

    // The current state: the default one until something else was entered.
    const std::string& currentStateName() const;
    float currentStateSpeed() const;  // the state's own speed, without `speed`
    int currentStateIndex() const { return _current; }
    bool IsInState(std::string_view name) const { return currentStateName() == name; }
    float normalizedTime() const;
    StateInfo GetCurrentStateInfo(int layerIndex = 0) const;

    // First state behaviour of type T made for this animator, if any.
    template <typename T>
    T* GetBehaviour() const {
        for (auto& list : _stateBehaviours)
            for (auto& b : list)
                if (auto* t = dynamic_cast<T*>(b.get())) return t;
        return nullptr;
    }

    // Seconds of this animator's clock in the current frame.
    float ClockDelta() const;
    // One update by dt seconds of its clock (the AnimationSystem calls this every frame).
    void Update(float dt);

  protected:
    void OnAttach() override;
    void OnDetach() override;
    void OnActivityChanged() override;

  private:
    struct Binding {
        const std::string* path = nullptr;  // owned by a clip of the controller
        AnimProperty property = AnimProperty::LocalPosition;
        Ref<GameObject> target;
        Ref<Graphic> graphic;
        bool captured = false;
        std::array<float, 4> rest{};
        const Sprite* restSprite = nullptr;
    };
    struct ParamValue {
        float f = 0.0f;
        bool b = false;
    };

    void BuildBindings();
    void EnsureBound();
    bool Usable(const Binding& b) const;
    void Resolve(Binding& b);
    void ResolveState(int state);
    void Capture(Binding& b);
    void Apply(Binding& b, const std::array<float, 4>& v, const Sprite* sprite);
    void ResetParameters();
    void Retire();

    bool Alive(const Ref<Animator>& self, uint32_t gen) const;
    bool Running(const Ref<Animator>& self, uint32_t gen) const;
    void Step(float dt, const Ref<Animator>& self);
    bool EnterCurrent(const Ref<Animator>& self, uint32_t gen);
    bool ChangeState(int dest, double startTime, const Ref<Animator>& self, uint32_t gen);
    bool Sample(const Ref<Animator>& self, uint32_t gen);
    bool FireEvents(double from, double to, bool includeFrom, const Ref<Animator>& self, uint32_t gen);
    int FindTransition() const;
    bool Holds(const AnimatorTransition& t) const;
    void ConsumeTriggers(const AnimatorTransition& t);
    StateInfo MakeInfo(int state) const;
    int ParamIndex(std::string_view name, AnimatorParameterType a, AnimatorParameterType b,
                   const char* op) const;

    std::shared_ptr<const AnimatorController> _controller;
    std::vector<ParamValue> _params;
    std::vector<Binding> _bindings;
    std::vector<std::vector<uint16_t>> _stateCurves;  // state -> curve -> binding
    std::vector<std::vector<std::unique_ptr<StateMachineBehaviour>>> _stateBehaviours;

    // A controller swapped from inside a callback is kept until the callbacks have returned.
    std::vector<std::unique_ptr<StateMachineBehaviour>> _retired;
    std::shared_ptr<const AnimatorController> _retiredController;
    int _callbackDepth = 0;

    int _current = -1;
    double _time = 0.0;        // seconds into the current state (grows past the clip's end)
    uint32_t _generation = 0;  // bumped by Play, Rebind and SetController
    bool _entered = false;
    bool _includeStart = true;
    bool _bound = false;
    bool _updating = false;
};

}  // namespace eng
