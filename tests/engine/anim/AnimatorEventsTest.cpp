/*
 * Checks when clip events are sent, how often and in which order. A small helper builds an object
 * with a recorder and a one-state animator; the tests then advance time and read what the recorder
 * heard, written as the event name, a colon and the argument. Step size matters throughout: an
 * event belongs to the frame whose time span crosses it, so the tests use steps that land on an
 * event, jump over several or run at other speeds.
 */
#include <gtest/gtest.h>

#include "tests/engine/anim/AnimTestSupport.h"
#include "tests/support/CaseName.h"

using namespace animtest;
using eng::Animator;
using eng::AnimatorController;

namespace {

// Each call to Play makes a new object and points the recorder at it, so a test that needs the
// earlier recorder has to save it first. Earlier objects stay in the world and keep running.
class ClipEvents : public AnimFixture {
  protected:
    // One state playing `clip` on an object whose recorder listens to `names`.
    Animator* Play(std::shared_ptr<eng::AnimationClip> clip, std::initializer_list<const char*> names,
                   float stateSpeed = 1.0f, eng::AnimatorUpdateMode mode = eng::AnimatorUpdateMode::Normal) {
        auto c = std::make_shared<AnimatorController>();
        c->AddState("S", std::move(clip), stateSpeed);
        eng::GameObject* go = Create();
        recorder = go->AddComponent<EventRecorder>();
        // The names are registered before the animator gets its first update, so that events at
        // time zero are heard too.
        for (const char* n : names) recorder->Listen(n);
        return Animate(go, c, mode);
    }
    EventRecorder* recorder = nullptr;
};

TEST_F(ClipEvents, StringArgumentReachesTheHandlerOfThatName) {
    auto clip = Clip("CenterDish", 1.0f);
    clip->AddEvent(0.4f, "SpawnSushiRequest", "dish;Center;CenterDish");
    clip->AddEvent(1.0f, "OnAnimationEnd", "CenterDish");
    Play(clip, {"SpawnSushiRequest", "OnAnimationEnd"});
    StepSeconds(0.3f);
    EXPECT_TRUE(recorder->received.empty());
    // The clip ends at 1.0 and does not loop, so the extra time also shows that neither event is
    // repeated.
    StepSeconds(2.0f);
    EXPECT_EQ(recorder->received, (std::vector<std::string>{"SpawnSushiRequest:dish;Center;CenterDish",
                                                            "OnAnimationEnd:CenterDish"}));
}

TEST_F(ClipEvents, AnEventAtTheEndOfAClipFiresOnceAndOncePerPassWhenLooping) {
    auto once = Clip("once", 0.25f);
    once->AddEvent(0.25f, "End");
    Play(once, {"End"});
    // Steps that land exactly on the event: it must not come again from the next step's start.
    StepSeconds(2.0f, 0.125f);
    EXPECT_EQ(recorder->received.size(), 1u);

    auto looping = Clip("loop", 0.25f, true);
    looping->AddEvent(0.25f, "End");
    looping->AddEvent(0.0f, "Start");
    Play(looping, {"End", "Start"});
    // Seven steps of 0.125 make 3.5 passes. The end is crossed at 0.25, 0.5 and 0.75; the start
    // counts there too and once more on entry, which makes four. These step sizes are exact in
    // binary, so the steps really do land on the events.
    StepSeconds(0.875f, 0.125f);  // three passes done, the fourth begun
    EXPECT_EQ(std::count(recorder->received.begin(), recorder->received.end(), "End:"), 3);
    EXPECT_EQ(std::count(recorder->received.begin(), recorder->received.end(), "Start:"), 4);
}

TEST_F(ClipEvents, OneBigStepSendsEveryCrossedEventInTimeOrder) {
    auto clip = Clip("belt", 0.3f, true);
    clip->AddEvent(0.2f, "B");
    clip->AddEvent(0.1f, "A");
    clip->AddEvent(0.3f, "C");
    Play(clip, {"A", "B", "C"}, 1.0f, eng::AnimatorUpdateMode::UnscaledTime);
    // 0.65 s is two passes of 0.3 and a rest of 0.05, which does not reach A at 0.1 a third time.
    // B was added before A, so the expected order comes from the times and not from the calls.
    Step(1, 0.65f);  // real time: not clamped like game time
    EXPECT_EQ(recorder->received, (std::vector<std::string>{"A:", "B:", "C:", "A:", "B:", "C:"}));
}

TEST_F(ClipEvents, EventsAtTimeZeroFireWhenAStateIsEntered) {
    auto c = std::make_shared<AnimatorController>();
    c->AddTrigger("Go");
    auto idle = Clip("idle", 1.0f, true);
    idle->AddEvent(0.0f, "IdleStart");
    auto serve = Clip("serve", 1.0f);
    serve->AddEvent(0.0f, "ServeStart");
    c->AddState("Idle", idle);
    c->AddState("Serve", serve);
    c->AddTransition("Idle", "Serve").WhenTrigger("Go");
    eng::GameObject* go = Create();
    recorder = go->AddComponent<EventRecorder>();
    recorder->Listen("IdleStart");
    recorder->Listen("ServeStart");
    Animator* a = Animate(go, c);
    // The first step enters Idle and sends its event. The trigger is set afterwards, so the two
    // entries fall into separate frames.
    Step();
    a->SetTrigger("Go");
    Step();
    EXPECT_EQ(recorder->received, (std::vector<std::string>{"IdleStart:", "ServeStart:"}));
}

TEST_F(ClipEvents, GameTimeClipStandsStillAtTimeScaleZeroAndRealTimeClipDoesNot) {
    auto clip = Clip("fade", 1.0f);
    clip->AddEvent(1.0f, "OnFadeInEnd");
    Play(clip, {"OnFadeInEnd"});
    // Saved because the next call to Play replaces the recorder. Both animators share one clip and
    // differ only in their clock.
    EventRecorder* game = recorder;
    Play(clip, {"OnFadeInEnd"}, 1.0f, eng::AnimatorUpdateMode::UnscaledTime);
    EventRecorder* real = recorder;
    eng::Time::SetTimeScale(0.0f);
    StepSeconds(1.5f);
    EXPECT_TRUE(game->received.empty());
    EXPECT_EQ(real->received.size(), 1u);
    eng::Time::SetTimeScale(1.0f);
    // Game time starts from zero here: the 1.5 s that passed at scale zero must not have been
    // counted, and 1.1 s is enough to reach the event at 1.0.
    StepSeconds(1.1f);
    EXPECT_EQ(game->received.size(), 1u);
}

// The event lies one second into the clip, so firesAfter is 1 / (stateSpeed * animatorSpeed):
// speeds 1.7 and 2 give 1 / 3.4, about 0.294 s.
struct SpeedCase {
    float stateSpeed;
    float animatorSpeed;
    double firesAfter;  // seconds of real time
};

class EventSpeed : public ClipEvents, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(EventSpeed, ClipRunsAtStateSpeedTimesAnimatorSpeed) {
    auto clip = Clip("serve", 2.0f);
    clip->AddEvent(1.0f, "Spawn");
    Animator* a = Play(clip, {"Spawn"}, GetParam().stateSpeed);
    a->speed = GetParam().animatorSpeed;
    // Long enough for the slowest case, which fires after one second, and the clip does not loop,
    // so exactly one time is recorded.
    StepSeconds(3.0f);
    ASSERT_EQ(recorder->realTimes.size(), 1u);
    // Fires in the first frame at or past the event.
    EXPECT_GE(recorder->realTimes[0], GetParam().firesAfter - 1e-4);
    // The event may come up to one frame of 1/60 s late, since it is sent by the frame that
    // crosses it; the small extra term absorbs rounding.
    EXPECT_LT(recorder->realTimes[0], GetParam().firesAfter + 1.0 / 60.0 + 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Speeds, EventSpeed,
                         ::testing::Values(SpeedCase{1.0f, 1.0f, 1.0}, SpeedCase{2.0f, 1.0f, 0.5},
                                           SpeedCase{1.0f, 2.0f, 0.5}, SpeedCase{1.7f, 2.0f, 1.0 / 3.4},
                                           SpeedCase{2.0f, 0.5f, 1.0}),
                         [](const auto& i) {
                             return test::CaseName("state " + test::Num(i.param.stateSpeed) + " animator " +
                                                   test::Num(i.param.animatorSpeed));
                         });

TEST_F(ClipEvents, TheChefServesOnceAndIsBackAtIdle) {
    // A component answers the clip's end by setting the trigger that leads back to Idle.
    struct Chef : eng::Behaviour {
        void Awake() override {
            OnMessage("SpawnSushiRequest", [this](std::string_view arg) {
                // The argument is only a view, so it is copied into a string that the test can
                // still read later.
                requests.emplace_back(arg);
                // The animator is looked up when the message arrives, because this component is
                // added to the object before the animator is.
                auto* a = gameObject()->GetComponent<Animator>();
                entranceSpeed = a->currentStateSpeed() * a->speed;
            });
            OnMessage("OnAnimationEnd", [this](std::string_view arg) {
                // The event's argument doubles as the trigger name, so the clip itself decides
                // which trigger leads back.
                gameObject()->GetComponent<Animator>()->SetTrigger(arg);
            });
        }
        std::vector<std::string> requests;
        float entranceSpeed = 0.0f;
    };
    auto serve = Clip("CenterDish", 0.6f);
    serve->AddEvent(0.3f, "SpawnSushiRequest", "dish;Center;CenterDish");
    serve->AddEvent(0.6f, "OnAnimationEnd", "CenterDish");
    auto c = std::make_shared<AnimatorController>();
    c->AddTrigger("CenterDish");
    c->AddState("Idle", Clip("idle", 1.0f, true));
    c->AddState("CenterDish", serve, 1.5f);
    c->AddTransition("Idle", "CenterDish").WhenTrigger("CenterDish");
    c->AddTransition("CenterDish", "Idle").WhenTrigger("CenterDish");
    eng::GameObject* go = Create("chef");
    Chef* chef = go->AddComponent<Chef>();
    Animator* a = Animate(go, c);
    a->speed = 2.0f;
    Step();
    a->SetTrigger("CenterDish");
    // At speed 1.5 * 2 = 3 the 0.6 s clip takes 0.2 s, so half a second covers the serving and the
    // return. If the trigger survived the way back, Idle would start a second serving and a second
    // request would be recorded.
    StepSeconds(0.5f);
    EXPECT_TRUE(a->IsInState("Idle"));
    EXPECT_FALSE(a->IsTriggerSet("CenterDish"));
    EXPECT_EQ(chef->requests, (std::vector<std::string>{"dish;Center;CenterDish"}));
    EXPECT_FLOAT_EQ(chef->entranceSpeed, 3.0f);
}

}  // namespace
