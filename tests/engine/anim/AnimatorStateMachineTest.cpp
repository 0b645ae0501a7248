/*
 * Checks how an animator chooses its state: triggers, bools, floats, exit times and transitions
 * from any state, and the callbacks that state behaviours get along the way. Each test declares
 * parameters and states, links them, attaches the controller and then changes parameters between
 * steps. Setting a parameter does not move the machine; the next update evaluates the transitions,
 * so a step has to follow before the state is read. The log and the counters inside the logging
 * behaviours show how often a state was entered, which the current state alone cannot tell.
 */
#include <gtest/gtest.h>

#include "tests/engine/anim/AnimTestSupport.h"
#include "tests/support/CaseName.h"

using namespace animtest;
using eng::Animator;
using eng::AnimatorController;

namespace {

// The log is shared by the behaviours of a test, so entries from several states appear in the
// order in which they happened.
class StateMachine : public AnimFixture {
  protected:
    std::vector<std::string> log;
};

TEST_F(StateMachine, ATriggerFiresExactlyOneTransitionAndIsConsumed) {
    auto c = std::make_shared<AnimatorController>();
    c->AddTrigger("Go");
    c->AddState("Idle");
    c->AddState("Serve");
    // The chef's shape: the same trigger leads there and back.
    c->AddTransition("Idle", "Serve").WhenTrigger("Go");
    c->AddTransition("Serve", "Idle").WhenTrigger("Go");
    Animator* a = Animate(Create(), c);

    Step();
    EXPECT_EQ(a->currentStateName(), "Idle");
    a->SetTrigger("Go");
    EXPECT_TRUE(a->IsTriggerSet("Go"));
    Step();
    EXPECT_EQ(a->currentStateName(), "Serve");
    EXPECT_FALSE(a->IsTriggerSet("Go"));
    // If the trigger were still set, the transition back to Idle would fire during these frames,
    // because both directions wait for the same name.
    Step(5);
    EXPECT_TRUE(a->IsInState("Serve"));

    a->SetTrigger("Go");
    // A trigger withdrawn before the next update must leave no trace; otherwise this step would go
    // back to Idle.
    a->ResetTrigger("Go");
    Step();
    EXPECT_TRUE(a->IsInState("Serve"));
}

struct ConditionCase {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing; each one gets
    // the animator to change after its defaults are in place.
    void (*set)(Animator&);
    bool expectMoved;
};

class Conditions : public StateMachine, public ::testing::WithParamInterface<ConditionCase> {};

// The four conditions are joined by "and", and the level has to lie strictly between 2 and 5. With
// the defaults, Open is false, Locked is true and Level is 1, so only the upper bound holds.
TEST_P(Conditions, TakeTheTransitionOnlyWhenEveryConditionHolds) {
    auto c = std::make_shared<AnimatorController>();
    c->AddBool("Open");
    c->AddBool("Locked", true);
    c->AddFloat("Level", 1.0f);
    c->AddState("A");
    c->AddState("B");
    c->AddTransition("A", "B")
        .WhenBool("Open", true)
        .WhenBool("Locked", false)
        .WhenGreater("Level", 2.0f)
        .WhenLess("Level", 5.0f);
    Animator* a = Animate(Create(), c);
    GetParam().set(*a);
    Step(2);
    // The case name is added to the message so that a failure tells which condition was being
    // tried.
    EXPECT_EQ(a->IsInState("B"), GetParam().expectMoved) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Conditions,
                         ::testing::Values(ConditionCase{"all hold",
                                                         [](Animator& a) {
                                                             a.SetBool("Open", true);
                                                             a.SetBool("Locked", false);
                                                             // 3.0 lies inside both bounds, and the two bools
                                                             // differ from their defaults, so this is the one
                                                             // case that moves.
                                                             a.SetFloat("Level", 3.0f);
                                                         },
                                                         true},
                                           ConditionCase{"defaults", [](Animator&) {}, false},
                                           ConditionCase{"bool default true still holds",
                                                         [](Animator& a) {
                                                             // Locked is left alone and keeps its default of
                                                             // true, which is the single condition that fails
                                                             // here.
                                                             a.SetBool("Open", true);
                                                             a.SetFloat("Level", 3.0f);
                                                         },
                                                         false},
                                           ConditionCase{"float not greater",
                                                         [](Animator& a) {
                                                             a.SetBool("Open", true);
                                                             a.SetBool("Locked", false);
                                                             // Exactly on the lower bound: greater means strictly
                                                             // greater, so 2.0 is not enough.
                                                             a.SetFloat("Level", 2.0f);
                                                         },
                                                         false},
                                           ConditionCase{"float not less",
                                                         [](Animator& a) {
                                                             a.SetBool("Open", true);
                                                             a.SetBool("Locked", false);
                                                             // Exactly on the upper bound: less is strict as
                                                             // well, so 5.0 is already too much.
                                                             a.SetFloat("Level", 5.0f);
                                                         },
                                                         false}),
                         [](const auto& i) { return test::CaseName(i.param.name); });

TEST_F(StateMachine, BoolTransitionsGoThereAndBack) {
    auto c = std::make_shared<AnimatorController>();
    c->AddBool("Down");
    c->AddState("Up");
    c->AddState("Lowered");
    c->AddTransition("Up", "Lowered").WhenBool("Down", true);
    c->AddTransition("Lowered", "Up").WhenBool("Down", false);
    Animator* a = Animate(Create(), c);
    a->SetBool("Down", true);
    Step();
    EXPECT_TRUE(a->IsInState("Lowered"));
    EXPECT_TRUE(a->GetBool("Down"));  // bools are not consumed
    // The bool stays true, so these frames must not lead back: the return transition waits for
    // false. A bool describes a lasting condition, whereas a trigger is used up by one transition.
    Step(3);
    EXPECT_TRUE(a->IsInState("Lowered"));
    a->SetBool("Down", false);
    Step();
    EXPECT_TRUE(a->IsInState("Up"));
}

TEST_F(StateMachine, AnyStateTransitionLeavesEveryStateButDoesNotReenterItsTarget) {
    auto c = std::make_shared<AnimatorController>();
    c->AddBool("GameOver");
    c->AddTrigger("Fly");
    c->AddState("Entry");
    c->AddState("Flying").AddBehaviour<LoggingState>(&log);
    c->AddState("GameOver").AddBehaviour<LoggingState>(&log);
    c->AddTransition("Entry", "Flying").WhenTrigger("Fly");
    c->AddAnyStateTransition("GameOver").WhenBool("GameOver", true);
    Animator* a = Animate(Create(), c);
    a->SetTrigger("Fly");
    Step();
    ASSERT_TRUE(a->IsInState("Flying"));
    a->SetBool("GameOver", true);
    // The bool stays true for all five frames, so the any-state transition keeps matching. Without
    // the rule against re-entering its own target, GameOver would be entered again and again.
    Step(5);
    EXPECT_TRUE(a->IsInState("GameOver"));
    // Two states carry a LoggingState and the lookup by type returns the one on Flying, so the
    // entries into GameOver are counted through the log.
    EXPECT_EQ(a->GetBehaviour<LoggingState>()->enters, 1);  // Flying
    EXPECT_EQ(std::count(log.begin(), log.end(), "enter GameOver"), 1);
}

TEST_F(StateMachine, AnyStateTransitionAllowedToSelfRestartsTheStateOncePerTrigger) {
    auto c = std::make_shared<AnimatorController>();
    c->AddTrigger("boom");
    c->AddState("Boom").AddBehaviour<LoggingState>(&log);
    // Allowing the transition to self lets a state restart while it is already playing. Waiting
    // for a trigger limits this to one restart per request; a bool left true would keep matching.
    c->AddAnyStateTransition("Boom").WhenTrigger("boom").AllowTransitionToSelf();
    Animator* a = Animate(Create(), c);
    Step();
    a->SetTrigger("boom");
    // The two extra frames would show further entries if the trigger were not consumed by the
    // restart.
    Step(3);
    a->SetTrigger("boom");
    Step(3);
    EXPECT_EQ(a->GetBehaviour<LoggingState>()->enters, 3);  // the first entry, then one per trigger
}

TEST_F(StateMachine, ExitTimeWaitsForTheEndOfTheClip) {
    auto c = std::make_shared<AnimatorController>();
    c->AddState("Intro", Clip("intro", 0.5f));
    c->AddState("Rest");
    c->AddTransition("Intro", "Rest").WithExitTime();
    Animator* a = Animate(Create(), c);
    // 0.45 of 0.5 s is a normalised time of 0.9, so the exit is not due yet; the next 0.1 s passes
    // the end at 1.0.
    StepSeconds(0.45f);
    EXPECT_TRUE(a->IsInState("Intro"));
    EXPECT_NEAR(a->normalizedTime(), 0.9f, 0.02f);
    StepSeconds(0.1f);
    EXPECT_TRUE(a->IsInState("Rest"));
}

TEST_F(StateMachine, ExitTimeAndConditionMustBothHold) {
    auto c = std::make_shared<AnimatorController>();
    c->AddBool("Ready");
    c->AddState("Intro", Clip("intro", 0.2f));
    c->AddState("Rest");
    c->AddTransition("Intro", "Rest").WithExitTime().WhenBool("Ready", true);
    Animator* a = Animate(Create(), c);
    // The condition comes true first, while the clip is at half its length, so the exit time alone
    // holds the machine back.
    a->SetBool("Ready", true);
    StepSeconds(0.1f);
    EXPECT_TRUE(a->IsInState("Intro"));
    a->SetBool("Ready", false);
    // Now the clip is over after 0.4 s in total, but the condition is false. The exit time stays
    // fulfilled from here on, so setting the bool again moves the machine in the very next step
    // and not after another pass.
    StepSeconds(0.3f);
    EXPECT_TRUE(a->IsInState("Intro"));
    a->SetBool("Ready", true);
    Step();
    EXPECT_TRUE(a->IsInState("Rest"));
}

TEST_F(StateMachine, StateBehavioursHearEnterUpdateAndExitInOrder) {
    auto c = std::make_shared<AnimatorController>();
    c->AddTrigger("Next");
    c->AddState("A").AddBehaviour<LoggingState>(&log);
    c->AddState("B").AddBehaviour<LoggingState>(&log);
    c->AddTransition("A", "B").WhenTrigger("Next");
    Animator* a = Animate(Create(), c);
    EXPECT_TRUE(log.empty());  // nothing before the first update
    Step(2);
    a->SetTrigger("Next");
    Step();
    // The first step both enters and updates A. In the frame of the transition A gets its exit
    // without another update, and B is entered and updated at once, so no frame passes without an
    // update.
    EXPECT_EQ(log,
              (std::vector<std::string>{"enter A", "update A", "update A", "exit A", "enter B", "update B"}));
}

TEST_F(StateMachine, EachAnimatorKeepsItsOwnBehavioursForItsWholeLife) {
    auto c = std::make_shared<AnimatorController>();
    c->AddTrigger("Swap");
    c->AddState("Normal").AddBehaviour<LoggingState>(&log);
    c->AddState("Frenzy");
    c->AddTransition("Normal", "Frenzy").WhenTrigger("Swap");
    c->AddTransition("Frenzy", "Normal").WhenTrigger("Swap");
    Animator* first = Animate(Create("first"), c);
    Animator* second = Animate(Create("second"), c);
    // Behaviours exist before the first step, so the pointer can be taken here. It must stay the
    // same through each change of state, since a fresh behaviour per entry would lose what the old
    // one had counted.
    LoggingState* mine = first->GetBehaviour<LoggingState>();
    ASSERT_NE(mine, nullptr);
    EXPECT_NE(mine, second->GetBehaviour<LoggingState>());
    // Each round leaves Normal and comes back. With the first entry that makes 1 + 2 = 3 for this
    // animator, while the other, which never gets a trigger, stays at one although both use the
    // same controller.
    for (int visit = 0; visit < 2; ++visit) {
        Step();
        first->SetTrigger("Swap");
        Step();
        first->SetTrigger("Swap");
        Step();
    }
    EXPECT_EQ(first->GetBehaviour<LoggingState>(), mine);
    EXPECT_EQ(mine->enters, 3);
    EXPECT_EQ(second->GetBehaviour<LoggingState>()->enters, 1);
    EXPECT_TRUE(second->IsInState("Normal"));
}

TEST_F(StateMachine, BehavioursReachTheAnimatorAndItsObject) {
    struct Probe : eng::StateMachineBehaviour {
        void OnStateEnter(Animator& a, const eng::StateInfo&, int) override {
            // The behaviour's own accessors must already be set when the first callback arrives,
            // and must name the same animator and object as the argument does.
            seen = gameObject() == a.gameObject() && animator() == &a;
            // Parameters can be written from inside a callback, and the value must still be there
            // after the step.
            a.SetBool("Entered", true);
        }
        bool seen = false;
    };
    auto c = std::make_shared<AnimatorController>();
    c->AddBool("Entered");
    c->AddState("S").AddBehaviour<Probe>();
    Animator* a = Animate(Create(), c);
    Step();
    EXPECT_TRUE(a->GetBehaviour<Probe>()->seen);
    EXPECT_TRUE(a->GetBool("Entered"));
}

TEST_F(StateMachine, RealTimeMachineMovesWhileTheGameClockIsStopped) {
    auto c = std::make_shared<AnimatorController>();
    c->AddBool("GameOver");
    c->AddState("Normal");
    c->AddState("GameOver");
    c->AddTransition("Normal", "GameOver").WhenBool("GameOver", true);
    Animator* flow = Animate(Create("flow"), c, eng::AnimatorUpdateMode::UnscaledTime);
    Animator* game = Animate(Create("game"), c);
    // Both machines enter Normal while the clock still runs, so the only thing left to tell them
    // apart is the change of state.
    Step();
    eng::Time::SetTimeScale(0.0f);
    flow->SetBool("GameOver", true);
    game->SetBool("GameOver", true);
    // At time scale zero the game-time machine does not take a transition whose condition already
    // holds, although this one needs no clip time at all.
    Step(3);
    EXPECT_TRUE(flow->IsInState("GameOver"));
    EXPECT_TRUE(game->IsInState("Normal"));
}

TEST_F(StateMachine, UnknownNamesAreLoggedAndIgnored) {
    // Created before the controller, so that errors logged while the transitions are being
    // declared are counted as well.
    LogCapture capture;
    auto c = std::make_shared<AnimatorController>();
    c->AddBool("Flag");
    c->AddState("A");
    c->AddState("B");
    // A condition on an unknown parameter must block the transition. If it were just dropped, this
    // link would have no conditions left and the machine would move to B.
    c->AddTransition("A", "B").WhenTrigger("Missing");
    c->AddTransition("A", "Nowhere");
    Animator* a = Animate(Create(), c);
    a->SetTrigger("Flag");  // a bool, not a trigger
    a->SetBool("Nope", true);
    a->Play("Nowhere");
    Step(2);
    EXPECT_TRUE(a->IsInState("A"));
    EXPECT_FALSE(a->GetBool("Flag"));
    // One error for each wrong name: the missing trigger, the missing target state, a trigger call
    // on a bool, an unknown bool and Play with an unknown state.
    EXPECT_EQ(capture.errors, 5);
}

}  // namespace
