/*
 * Runs a small world frame by frame and checks the life of objects, behaviours, scenes and systems
 * by what they write down. Scripts and systems append to the shared g_log as they are called, and
 * a test clears it just before the part it compares, so an expected list covers only the calls
 * since the last clear. Step() runs the frames: deferred work such as Start, destruction and scene
 * loading shows only after it. The phase recorder at the end writes to the same log, so that
 * phases and script calls can be compared in one order.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "tests/support/ExpectedErrors.h"
#include "tests/support/TestWorld.h"

namespace {

// One log for all recorders, so entries from different objects keep their relative order. It
// outlives a single test, which is why SetUp clears it.
std::vector<std::string> g_log;

// Overrides all the hooks the tests care about, so in an exact comparison an unwanted call shows
// as an extra entry. The id keeps several instances apart.
class Lifecycle : public eng::Behaviour {
  public:
    std::string id;
    explicit Lifecycle(std::string i = "x") : id(std::move(i)) {}
    void Awake() override { g_log.push_back(id + ".Awake"); }
    void OnEnable() override { g_log.push_back(id + ".OnEnable"); }
    void OnDisable() override { g_log.push_back(id + ".OnDisable"); }
    void Start() override { g_log.push_back(id + ".Start"); }
    void Update() override { g_log.push_back(id + ".Update"); }
    void LateUpdate() override { g_log.push_back(id + ".LateUpdate"); }
    void OnDestroy() override { g_log.push_back(id + ".OnDestroy"); }
};

// Looks at its child when it wakes, as template scripts do.
class ChildReader : public eng::Behaviour {
  public:
    // 99 stands for "Awake has not run yet"; 0 could not, as that is what an Awake without
    // children would store.
    size_t childrenAtAwake = 99;
    void Awake() override { childrenAtAwake = gameObject()->childCount(); }
};

using Log = std::vector<std::string>;

class ObjectLifeTest : public test::TestWorld {
  protected:
    void SetUp() override {
        // The base goes first, so that anything logged while the world is set up is cleared too.
        TestWorld::SetUp();
        g_log.clear();
    }
};

TEST_F(ObjectLifeTest, LifeCycleRunsInOrder) {
    eng::GameObject* g = Create();
    g->AddComponent<Lifecycle>("a");
    // Awake and OnEnable run inside AddComponent, before any frame. Start waits for the next frame
    // and comes once, just ahead of the first Update.
    EXPECT_EQ(g_log, (Log{"a.Awake", "a.OnEnable"}));
    g_log.clear();
    Step();
    EXPECT_EQ(g_log, (Log{"a.Start", "a.Update", "a.LateUpdate"}));
    g_log.clear();
    Step();
    EXPECT_EQ(g_log, (Log{"a.Update", "a.LateUpdate"}));
    g_log.clear();
    // The frame between the two switches adds nothing to the log. No frame follows the second one,
    // so OnEnable must come from within SetActive itself, and neither Awake nor Start is repeated.
    g->SetActive(false);
    Step();
    g->SetActive(true);
    EXPECT_EQ(g_log, (Log{"a.OnDisable", "a.OnEnable"}));
    g_log.clear();
    eng::Destroy(g);
    Step();
    EXPECT_EQ(g_log, (Log{"a.OnDisable", "a.OnDestroy"}));
}

TEST_F(ObjectLifeTest, ScriptsWithOnlyOneOfUpdateAndLateUpdateStillGetItEveryFrame) {
    // The passes skip what a script leaves to the base; what it does override must keep coming.
    struct OnlyUpdate : eng::Behaviour {
        void Update() override { g_log.push_back("u"); }
    };
    struct OnlyLate : eng::Behaviour {
        void LateUpdate() override { g_log.push_back("l"); }
    };
    struct Later : OnlyUpdate {};  // inherits its parent's Update
    eng::GameObject* g = Create();
    g->AddComponent<OnlyUpdate>();
    g->AddComponent<OnlyLate>();
    g->AddComponent<Later>();
    Step(3);
    // One frame gives "u", "u", "l": the LateUpdate pass begins after all Updates are done,
    // although OnlyLate was attached between the two scripts that have an Update.
    EXPECT_EQ(g_log, (Log{"u", "u", "l", "u", "u", "l", "u", "u", "l"}));
}

TEST_F(ObjectLifeTest, AnInactiveObjectWakesWhenFirstActivated) {
    eng::GameObject* parent = Create("p");
    // Only the parent is switched off; the child's own flag stays on. Awake is held back by the
    // state of the whole chain, not by the object's own flag.
    parent->SetActive(false);
    eng::GameObject* child = Create("c", parent);
    auto* l = child->AddComponent<Lifecycle>("c");
    Step();
    EXPECT_TRUE(g_log.empty());
    parent->SetActive(true);
    EXPECT_EQ(g_log, (Log{"c.Awake", "c.OnEnable"}));
    // Waking does not start the script: started() turns true only with the next frame.
    Step();
    EXPECT_TRUE(l->started());
}

TEST_F(ObjectLifeTest, ComponentsAddedDuringUpdateStartNextFrame) {
    struct Spawner : eng::Behaviour {
        bool done = false;
        void Update() override {
            // Without this guard each frame would add another Lifecycle and the second log would
            // not match.
            if (done) return;
            done = true;
            gameObject()->AddComponent<Lifecycle>("late");
        }
    };
    Create()->AddComponent<Spawner>();
    Step();
    // The new script wakes at once, in the middle of the Update pass, but is also left out of the
    // LateUpdate pass that this frame still has to run.
    EXPECT_EQ(g_log, (Log{"late.Awake", "late.OnEnable"}));
    g_log.clear();
    Step();
    EXPECT_EQ(g_log, (Log{"late.Start", "late.Update", "late.LateUpdate"}));
}

TEST_F(ObjectLifeTest, DestroyIsDeferredToTheEndOfTheFrame) {
    struct Killer : eng::Behaviour {
        eng::GameObject* victim = nullptr;
        void Update() override {
            if (victim) eng::Destroy(victim);
            // Cleared so that Destroy is asked for once; the object is gone after this frame and
            // the pointer would dangle.
            victim = nullptr;
        }
    };
    eng::GameObject* victim = Create("victim");
    eng::GameObject* child = Create("child", victim);
    child->AddComponent<Lifecycle>("child");
    eng::Ref<eng::GameObject> vref(victim), cref(child);
    // The killer runs first, so the victim's behaviour must not update once destroyed.
    auto* k = Create("killer")->AddComponent<Killer>();
    // Gets the child's Start out of the way, so the frame compared below holds only its Update and
    // the goodbyes.
    Step();
    g_log.clear();
    k->victim = victim;
    Step();
    // Only the victim was named in Destroy, yet its child goes in the same frame.
    EXPECT_FALSE(vref);
    EXPECT_FALSE(cref);
    // Updated before the killer ran this frame; after that no LateUpdate, only the goodbyes.
    EXPECT_EQ(g_log, (Log{"child.Update", "child.OnDisable", "child.OnDestroy"}));
}

TEST_F(ObjectLifeTest, ObjectStaysValidUntilTheFrameEnds) {
    eng::GameObject* g = Create();
    g->AddComponent<Lifecycle>("a");
    auto* below = Create("child", g)->AddComponent<eng::Behaviour>();
    // A Ref does not keep its object alive. It turns false, and Get() gives nullptr, once the
    // object is gone, whereas the raw pointers g and below must not be used after the Step.
    eng::Ref<eng::GameObject> ref(g);
    eng::Destroy(g);
    EXPECT_TRUE(ref);
    EXPECT_TRUE(g->IsDestroying());
    EXPECT_TRUE(below->IsDestroying()) << "the whole subtree is on its way out";
    EXPECT_TRUE(g->AddComponent<eng::Behaviour>()->IsDestroying()) << "and so is what joins it now";
    // Drops the Awake and OnEnable from the set-up, leaving only what happens after Destroy.
    g_log.clear();
    Step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(g_log, (Log{"a.OnDisable", "a.OnDestroy"}));  // no Start, no Update after Destroy
}

TEST_F(ObjectLifeTest, ComponentRemovalIsDeferredAndStillFoundUntilThen) {
    eng::GameObject* g = Create();
    auto* a = g->AddComponent<Lifecycle>("a");
    eng::Ref<Lifecycle> ref(a);
    eng::Destroy(a);
    // A component marked to go is still returned by GetComponent until the frame ends, so a caller
    // that minds has to ask IsDestroying().
    EXPECT_EQ(g->GetComponent<Lifecycle>(), a);
    EXPECT_TRUE(a->IsDestroying());
    g_log.clear();
    Step();
    EXPECT_FALSE(ref);
    // Only the component was destroyed; its object lives on and can still be asked.
    EXPECT_EQ(g->GetComponent<Lifecycle>(), nullptr);
    EXPECT_EQ(g_log, (Log{"a.OnDisable", "a.OnDestroy"}));
}

TEST_F(ObjectLifeTest, ABuildBatchWakesScriptsOnlyWhenTheTreeIsComplete) {
    auto& w = eng::World::Get();
    // Outside a batch Awake runs inside AddComponent, which here would be before the child exists,
    // and the reader would count 0.
    w.BeginBuild();
    eng::GameObject* root = Create("root");
    auto* reader = root->AddComponent<ChildReader>();
    Create("child", root);
    EXPECT_EQ(reader->childrenAtAwake, 99u);
    w.EndBuild();
    // EndBuild itself wakes the scripts; no frame has run in between.
    EXPECT_EQ(reader->childrenAtAwake, 1u);
}

TEST_F(ObjectLifeTest, FirstBehaviourIsTheFirstScriptInAttachmentOrder) {
    struct A : eng::Behaviour {};
    struct B : eng::Behaviour {};
    eng::GameObject* g = Create();
    // A plain Component is no Behaviour and has to be skipped, although it was attached first.
    g->AddComponent<eng::Component>();
    auto* a = g->AddComponent<A>();
    g->AddComponent<B>();
    EXPECT_EQ(g->FirstBehaviour(), a);
}

TEST_F(ObjectLifeTest, SetParentKeepsTheWorldPosition) {
    eng::GameObject* parent = Create("p");
    parent->transform().SetLocalPosition({2, 0});
    parent->transform().SetLocalRotation(90);
    eng::GameObject* child = Create("c");
    child->transform().SetPosition({2, 1});
    // The child lies at (0, 1) from the parent. Turning that back by the parent's 90 degrees gives
    // the local position (1, 0), while the world position stays (2, 1).
    child->SetParent(parent);
    EXPECT_NEAR(child->transform().position().x, 2.0f, 1e-5f);
    EXPECT_NEAR(child->transform().position().y, 1.0f, 1e-5f);
    EXPECT_NEAR(child->transform().localPosition().x, 1.0f, 1e-5f);  // rotated into the parent's frame
    EXPECT_NEAR(child->transform().localPosition().y, 0.0f, 1e-5f);
}

// The kept activity must always be what the parent chain says, through every kind of move.
TEST_F(ObjectLifeTest, ActiveInHierarchyFollowsEveryActivationAndMove) {
    eng::GameObject* a = Create("a");
    eng::GameObject* b = Create("b", a);
    eng::GameObject* c = Create("c", b);
    eng::GameObject* d = Create("d");
    // Each object needs a component at index 0 for the check below. The others get ids such as
    // "a's", so that counting "c.OnEnable" finds only the entries of c.
    c->AddComponent<Lifecycle>("c");
    for (eng::GameObject* g : {a, b, d}) g->AddComponent<Lifecycle>(g->name + "'s");
    const std::vector<eng::GameObject*> all{a, b, c, d};
    // Works out the answer afresh by walking up to the root, then compares it with the stored one
    // and with the component's.
    auto agrees = [&] {
        for (const eng::GameObject* g : all) {
            bool walked = true;
            for (const eng::GameObject* p = g; p; p = p->parent()) walked = walked && p->activeSelf();
            if (g->activeInHierarchy() != walked) return false;
            // A component's answer must follow its object's at once, whatever changed it.
            if (g->GetComponentAt(0)->isActiveAndEnabled() != walked) return false;
        }
        return true;
    };
    // The steps build on each other, so their order matters. For instance, c has to leave b before
    // b can be moved under c, or the tree would contain a loop.
    const std::vector<std::pair<const char*, std::function<void()>>> steps{
        {"a off", [&] { a->SetActive(false); }},
        {"c off under an inactive a", [&] { c->SetActive(false); }},
        {"c on under an inactive a", [&] { c->SetActive(true); }},
        {"b moved to the active d", [&] { b->SetParent(d); }},
        {"d off", [&] { d->SetActive(false); }},
        {"c moved to the root", [&] { c->SetParent(nullptr); }},
        {"c moved under the inactive a", [&] { c->SetParent(a); }},
        {"a on", [&] { a->SetActive(true); }},
        {"b moved under c", [&] { b->SetParent(c); }},
        {"d on", [&] { d->SetActive(true); }},
    };
    for (const auto& [what, step] : steps) {
        step();
        EXPECT_TRUE(agrees()) << what;
    }
    // c went off with a, with d, and when moved under a; it is heard back each time.
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "c.OnDisable"), 3) << ::testing::PrintToString(g_log);
    // The first OnEnable comes from attaching the script; the other three follow when b moves to
    // the active d, when c moves to the root and when a is switched on. Switching c itself under
    // an inactive a adds none.
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "c.OnEnable"), 4) << ::testing::PrintToString(g_log);
    EXPECT_TRUE(c->activeInHierarchy());
}

TEST_F(ObjectLifeTest, SceneLoadsAtTheEndOfTheFrameAndKeepsPersistentObjects) {
    int built = 0;
    // Registering and LoadScene only take note; the builder runs at the end of the frame, so built
    // is still 0 right after the call. The builders hold built by reference and are good only
    // while this test runs.
    eng::SceneManager::RegisterScene("A", [&] {
        Create("fromA");
        ++built;
    });
    eng::SceneManager::RegisterScene("B", [&] {
        Create("fromB");
        ++built;
    });
    eng::SceneManager::LoadScene("A");
    EXPECT_EQ(built, 0);
    Step();
    EXPECT_EQ(eng::SceneManager::activeSceneName(), "A");
    eng::GameObject* keeper = Create("keeper");
    // Without this the keeper would go with scene A, as fromA does.
    eng::DontDestroyOnLoad(keeper);
    eng::Ref<eng::GameObject> fromA(eng::World::Get().Find("fromA"));
    eng::SceneManager::LoadScene("B");
    Step();
    EXPECT_FALSE(fromA);
    EXPECT_NE(eng::World::Get().Find("keeper"), nullptr);
    EXPECT_NE(eng::World::Get().Find("fromB"), nullptr);
    EXPECT_EQ(built, 2);
}

TEST_F(ObjectLifeTest, LoadingAnUnknownSceneIsRefused) {
    // Set up before the load, so that the error it reports can be looked for below.
    test::ExpectedErrors errors;
    eng::SceneManager::LoadScene("Nowhere");
    // The refusal comes at once, without a frame, and leaves no load waiting.
    EXPECT_FALSE(eng::SceneManager::loadPending());
    EXPECT_TRUE(errors.Saw("Nowhere"));
}

}  // namespace

namespace {

// The expected lists are built with this same function, so they hold whatever numbers the phases
// have.
std::string PhaseName(eng::Phase p) {
    return "phase" + std::to_string(static_cast<int>(p));
}

// Notes each phase it runs in, between the behaviours' Update and LateUpdate lines.
class PhaseRecorder : public eng::ISystem {
  public:
    explicit PhaseRecorder(eng::PhaseSet p) : _phases(p) {}
    eng::PhaseSet phases() const override { return _phases; }
    void Run(eng::Phase phase) override { g_log.push_back(PhaseName(phase)); }

  private:
    eng::PhaseSet _phases;
};

}  // namespace

// Systems run in the frame's phase order, whatever order they were added in, and each only in
// the phases it declares.
TEST_F(ObjectLifeTest, SystemsRunInPhaseOrderNotInTheOrderTheyWereAdded) {
    using eng::Phase;
    using eng::PhaseBit;
    PhaseRecorder late(PhaseBit(Phase::AudioOutput) | PhaseBit(Phase::Render));
    PhaseRecorder ui(PhaseBit(Phase::RouteTouches));
    PhaseRecorder early(PhaseBit(Phase::Physics) | PhaseBit(Phase::PollInput));
    PhaseRecorder animation(PhaseBit(Phase::Particles) | PhaseBit(Phase::Animate));
    eng::World& w = eng::World::Get();
    // The world is given pointers to locals of this test, so each one has to be removed again
    // before the test returns.
    for (PhaseRecorder* s : {&late, &ui, &early, &animation}) w.AddSystem(s);
    Create("a")->AddComponent<Lifecycle>("a");
    // Takes up Start, so that the frame compared next is an ordinary one.
    Step();
    g_log.clear();
    Step();
    EXPECT_EQ(g_log,
              (Log{PhaseName(Phase::PollInput), PhaseName(Phase::Physics), PhaseName(Phase::RouteTouches),
                   "a.Update", PhaseName(Phase::Animate), PhaseName(Phase::Particles), "a.LateUpdate",
                   PhaseName(Phase::Render), PhaseName(Phase::AudioOutput)}));

    w.RemoveSystem(&ui);
    g_log.clear();
    Step();
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), PhaseName(Phase::RouteTouches)), 0);
    for (PhaseRecorder* s : {&late, &early, &animation}) w.RemoveSystem(s);
}
