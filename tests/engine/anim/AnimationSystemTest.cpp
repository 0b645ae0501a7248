/*
 * Runs whole frames to check how the animation system copes with change while it is updating:
 * events and state behaviours destroy objects, start animators, swap controllers or load scenes
 * from inside the update. Most tests put an announcing component beside an animator, step the
 * engine and compare a shared log of names with the expected order. Components that listen for
 * clip events are added before the animator's first update, because an event at time zero is sent
 * in that update. The last test measures heap use instead.
 */
#include <gtest/gtest.h>

#include "engine/core/SceneManager.h"
#include "tests/engine/anim/AnimTestSupport.h"
#include "tests/support/AllocationCounter.h"

using namespace animtest;
using eng::Animator;
using eng::AnimatorController;

namespace {

class Animation : public AnimFixture {
  protected:
    std::vector<std::string> log;
};

// Logs its object's name when its clip starts.
class Announcer : public eng::Behaviour {
  public:
    // The vector belongs to the fixture and has to outlive the component, since messages write
    // through this pointer.
    explicit Announcer(std::vector<std::string>* log) : _log(log) {}
    void Awake() override {
        OnMessage("Started", [this](std::string_view) { _log->push_back(gameObject()->name); });
    }

  private:
    std::vector<std::string>* _log;
};

// The event sits at time zero, so it is sent when the state is entered; one step is enough to see
// whether an animator has started. A single controller may be handed to several animators.
std::shared_ptr<AnimatorController> Announcing() {
    auto clip = Clip("start", 1.0f);
    clip->AddEvent(0.0f, "Started");
    auto c = std::make_shared<AnimatorController>();
    c->AddState("S", clip);
    return c;
}

TEST_F(Animation, AnimatorsAdvanceInCreationOrderAndOnlyWhileTheyAreThere) {
    auto c = Announcing();
    for (const char* n : {"first", "second", "third"}) {
        eng::GameObject* go = Create(n);
        go->AddComponent<Announcer>(&log);
        Animate(go, c);
    }
    // The second animator is destroyed before the first step, so it must leave neither a log entry
    // nor a place in the count, and the other two must keep their order.
    eng::World::Get().Destroy(eng::World::Get().Find("second"));
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "third"}));
    EXPECT_EQ(eng::AnimationSystem::Get().animatorCount(), 2u);
}

TEST_F(Animation, InstallsItselfWhenTheFirstAnimatorArrives) {
    eng::Engine::Reset();  // no system in the frame any more
    ASSERT_FALSE(eng::AnimationSystem::IsInstalled());
    eng::GameObject* go = Create("solo");
    go->AddComponent<Announcer>(&log);
    // Giving the object an animator has to bring the system back by itself; the test never calls
    // Install.
    Animate(go, Announcing());
    Step();
    EXPECT_TRUE(eng::AnimationSystem::IsInstalled());
    EXPECT_EQ(log, (std::vector<std::string>{"solo"}));
}

TEST_F(Animation, AnEventMayDestroyItsObjectAndTheRestOfThatUpdateIsSkipped) {
    struct SelfDestruct : eng::Behaviour {
        explicit SelfDestruct(int* after) : _after(after) {}
        void Awake() override {
            OnMessage("Boom", [this](std::string_view) { eng::Destroy(gameObject()); });
            // If the update went on after the destruction, this handler would raise the counter.
            // The counter is a local of the test, so it can still be read once the component is
            // gone.
            OnMessage("After", [this](std::string_view) { ++*_after; });
        }
        int* _after;
    };
    auto clip = Clip("boom", 1.0f);
    clip->AddEvent(0.1f, "Boom");
    clip->AddEvent(0.2f, "After");
    auto c = std::make_shared<AnimatorController>();
    c->AddState("S", clip).AddBehaviour<LoggingState>(&log);
    eng::GameObject* go = Create("bomb");
    int after = 0;
    eng::Ref<SelfDestruct> ref(go->AddComponent<SelfDestruct>(&after));
    Animate(go, c, eng::AnimatorUpdateMode::UnscaledTime);
    // One step of 0.5 s passes both 0.1 and 0.2. The log ends at "enter S" with no "update S", so
    // the state behaviour is not called again either once the object is destroyed.
    Step(1, 0.5f);  // crosses both events; the second must not arrive
    EXPECT_FALSE(ref);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"enter S"}));
    // Further frames must run without the destroyed animator, and it must be gone from the
    // system's count.
    Step(3);
    EXPECT_EQ(eng::AnimationSystem::Get().animatorCount(), 0u);
}

TEST_F(Animation, AnEventMayStartAnotherAnimatorWhichPlaysInTheSameFrame) {
    struct Spawner : eng::Behaviour {
        explicit Spawner(std::vector<std::string>* log) : _log(log) {}
        void Awake() override {
            OnMessage("SpawnWoodenTable", [this](std::string_view) {
                eng::GameObject* table = eng::CreateGameObject("table");
                table->AddComponent<Announcer>(_log);
                // This adds an animator while the system is in the middle of its update. The new
                // animator has to be reached in that same frame, as the single step below already
                // expects its time-zero event.
                table->AddComponent<Animator>()->SetController(Announcing());
            });
        }
        std::vector<std::string>* _log;
    };
    auto clip = Clip("put", 1.0f);
    clip->AddEvent(0.0f, "SpawnWoodenTable");
    auto c = std::make_shared<AnimatorController>();
    c->AddState("S", clip);
    eng::GameObject* chef = Create("chef");
    chef->AddComponent<Spawner>(&log);
    Animate(chef, c);
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"table"}));
}

TEST_F(Animation, AStateBehaviourMayPlayAnotherStateOrSwapTheControllerMidUpdate) {
    struct Redirect : eng::StateMachineBehaviour {
        // Play is called from inside the entering of Start, so the machine changes state while it
        // is still handling the first change. The single step below must already end in Elsewhere.
        void OnStateEnter(Animator& a, const eng::StateInfo&, int) override { a.Play("Elsewhere"); }
    };
    struct Swap : eng::StateMachineBehaviour {
        explicit Swap(std::shared_ptr<AnimatorController> next) : _next(std::move(next)) {}
        void OnStateUpdate(Animator& a, const eng::StateInfo&, int) override {
            a.SetController(_next);
            // SetController is called from a behaviour that belongs to the old controller's set.
            // If the animator freed those behaviours at once, this write would land in freed
            // memory, so the old set has to live until the callback returns.
            touched = true;  // this object must still be alive here
        }
        std::shared_ptr<AnimatorController> _next;
        bool touched = false;
    };
    auto next = std::make_shared<AnimatorController>();
    next->AddState("Next").AddBehaviour<LoggingState>(&log);
    auto c = std::make_shared<AnimatorController>();
    c->AddState("Start").AddBehaviour<Redirect>();
    // LoggingState is added before Swap and so hears the update first, which is why "update
    // Elsewhere" is logged before the controller changes. Swapping the controller logs no "exit
    // Elsewhere".
    c->AddState("Elsewhere").AddBehaviour<LoggingState>(&log).AddBehaviour<Swap>(next);
    Animator* a = Animate(Create(), c);
    Step();
    EXPECT_TRUE(a->IsInState("Elsewhere"));
    Step();
    EXPECT_TRUE(a->IsInState("Next"));
    Step();
    EXPECT_EQ(log,
              (std::vector<std::string>{"enter Elsewhere", "update Elsewhere", "enter Next", "update Next"}));
}

TEST_F(Animation, ASceneLoadFromAnEventReplacesTheAnimators) {
    eng::SceneManager::RegisterScene("AnimNext", [this] {
        eng::GameObject* go = Create("fresh");
        go->AddComponent<Announcer>(&log);
        Animate(go, Announcing());
    });
    struct Loader : eng::Behaviour {
        void Awake() override {
            // The load is requested while the old object's animator is being updated. Three steps
            // leave time for the new scene to be built and for its own first event to arrive.
            OnMessage("Started", [](std::string_view) { eng::SceneManager::LoadScene("AnimNext"); });
        }
    };
    eng::GameObject* go = Create("old");
    go->AddComponent<Loader>();
    Animate(go, Announcing());
    Step(3);
    EXPECT_EQ(log, (std::vector<std::string>{"fresh"}));
    EXPECT_EQ(eng::AnimationSystem::Get().animatorCount(), 1u);
}

TEST_F(Animation, SurvivesAnEngineResetBetweenRuns) {
    // The controller is shared by both runs: the reset clears the engine, while this pointer keeps
    // the controller and its clip alive for the next animator.
    auto c = Announcing();
    for (int run = 0; run < 2; ++run) {
        eng::Engine::Reset();
        eng::AnimationSystem::Install();
        eng::GameObject* go = Create(run == 0 ? "run0" : "run1");
        go->AddComponent<Announcer>(&log);
        Animate(go, c);
        Step(2);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"run0", "run1"}));
    EXPECT_EQ(eng::AnimationSystem::Get().animatorCount(), 1u);
}

TEST_F(Animation, ASteadyFrameDoesNotTouchTheHeap) {
    struct Flow : eng::StateMachineBehaviour {
        void OnStateUpdate(Animator& a, const eng::StateInfo& s, int) override {
            // Both states set the trigger past half of their clip, so the machine keeps moving
            // between A and B and the measured frames include transitions, not just playback.
            if (s.normalizedTime > 0.5f) a.SetTrigger("Next");
        }
    };
    struct Belt : eng::Behaviour {
        void Awake() override {
            OnMessage("Move", [this](std::string_view arg) { moves += static_cast<int>(arg.size()); });
        }
        int moves = 0;
    };
    auto a = Clip("a", 0.2f, true);
    a->AddCurve("0", eng::AnimProperty::LocalPosition)
        .Key(0.0f, eng::Vec2{0, 0}, eng::Interpolation::EaseOutBack)
        .Key(0.2f, eng::Vec2{1, 1});
    a->AddCurve("0", eng::AnimProperty::Alpha).Key(0.0f, 0.0f).Key(0.2f, 1.0f);
    // The long text matters: turning the argument into a std::string on the way to the handler
    // would allocate and show up in the count.
    a->AddEvent(0.1f, "Move", "a long argument that would not fit in a small string");
    auto b = Clip("b", 0.1f);
    b->AddCurve("0", eng::AnimProperty::Visible).Key(0.0f, false).Key(0.05f, true);
    auto c = std::make_shared<AnimatorController>();
    c->AddTrigger("Next");
    c->AddState("A", a).AddBehaviour<Flow>();
    c->AddState("B", b).AddBehaviour<Flow>();
    c->AddTransition("A", "B").WhenTrigger("Next");
    // This is the way back from B. Without AllowTransitionToSelf it does not re-enter A, so in A
    // the trigger leads on to B.
    c->AddAnyStateTransition("A").WhenTrigger("Next");
    eng::GameObject* go = Create();
    eng::GameObject* child = Create("child", go);
    child->AddComponent<TestGraphic>();
    Belt* belt = go->AddComponent<Belt>();
    Animator* anim = Animate(go, c);
    Step(30);  // warm up: bindings, first entries

    long allocations = 0;
    {
        // The counter covers just the stepping; the expectations come after its scope, so that
        // their own allocations cannot disturb the result.
        test::AllocationCounter counter;
        Step(120);
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0);
    // Guards against an empty success: the frames without allocations must also have delivered
    // events and left the machine in a state.
    EXPECT_GT(belt->moves, 0);
    EXPECT_NE(anim->currentStateIndex(), -1);
}

}  // namespace
