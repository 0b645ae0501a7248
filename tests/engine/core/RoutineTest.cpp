/*
 * Checks how coroutines started on an object wait, resume and end. A routine runs inside
 * StartRoutine up to its first wait, and after that only as frames pass. The routines leave marks
 * in logs or counters owned by the test and held by reference, so these must outlive the routine.
 */
#include <vector>

#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "tests/support/TestWorld.h"

namespace {

class RoutineTest : public test::TestWorld {};

// The marks show how far it got: 1 before the waits, 2 after the game-time wait, 3 after the
// real-time one.
eng::Routine Mark(std::vector<int>& log, float gameWait, float realWait) {
    log.push_back(1);
    co_await eng::WaitForSeconds(gameWait);
    log.push_back(2);
    co_await eng::WaitForSecondsRealtime(realWait);
    log.push_back(3);
}

TEST_F(RoutineTest, RunsToItsFirstWaitAtOnce) {
    std::vector<int> log;
    Create()->StartRoutine(Mark(log, 1.0f, 1.0f));
    EXPECT_EQ(log, (std::vector<int>{1}));
}

TEST_F(RoutineTest, AGameTimeWaitStandsStillAtTimeScaleZeroARealTimeWaitDoesNot) {
    std::vector<int> log;
    auto* host = Create();
    eng::Time::SetTimeScale(0.0f);
    host->StartRoutine(Mark(log, 0.5f, 0.5f));
    StepSeconds(2.0f);
    EXPECT_EQ(log, (std::vector<int>{1}));  // game time frozen
    eng::Time::SetTimeScale(1.0f);
    // Only now does the first wait run out. The second begins after it, so the rest of this span
    // is too short for mark 3.
    StepSeconds(0.55f);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    eng::Time::SetTimeScale(0.0f);
    StepSeconds(0.55f);  // real time runs on while paused
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
}

TEST_F(RoutineTest, GameWaitsFollowTheTimeScale) {
    std::vector<int> log;
    eng::Time::SetTimeScale(0.5f);
    Create()->StartRoutine(Mark(log, 1.0f, 0.0f));
    // At half speed one game second takes two real ones: 1.9 s gives 0.95, and the next 0.2 s
    // brings it to 1.05.
    StepSeconds(1.9f);
    EXPECT_EQ(log.size(), 1u);
    StepSeconds(0.2f);
    // The second wait is zero long, so mark 3 may be there already.
    EXPECT_GE(log.size(), 2u);
}

eng::Routine Frames(int& count) {
    for (;;) {
        co_await eng::NextFrame();
        ++count;
    }
}

TEST_F(RoutineTest, NextFrameResumesOncePerFrameAndDiesWithItsHost) {
    int count = 0;
    auto* host = Create();
    host->StartRoutine(Frames(count));
    Step(3);
    EXPECT_EQ(count, 3);
    eng::Destroy(host);
    Step(3);
    EXPECT_EQ(count, 3);
    // Frames has no end of its own, so a count of 0 shows that destroying the host removed it.
    EXPECT_EQ(eng::World::Get().routines().count(), 0u);
}

TEST_F(RoutineTest, StopEndsARoutine) {
    int count = 0;
    auto* host = Create();
    eng::RoutineId id = host->StartRoutine(Frames(count));
    Step();
    host->StopRoutine(id);
    Step(2);
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(eng::World::Get().routines().IsRunning(id));
}

eng::Routine Until(bool& flag, int& after) {
    co_await eng::WaitUntil([&] { return flag; });
    ++after;
}

eng::Routine Child(std::vector<int>& log) {
    log.push_back(10);
    co_await eng::WaitForSeconds(0.1f);
    log.push_back(11);
}

eng::Routine Parent(std::vector<int>& log) {
    log.push_back(1);
    // The child runs at once up to its own wait, and the parent goes on only when the child has
    // ended, hence 1, 10, 11, 2.
    co_await Child(log);
    log.push_back(2);
}

TEST_F(RoutineTest, WaitUntilAndNestedRoutines) {
    bool flag = false;
    int after = 0;
    std::vector<int> log;
    auto* host = Create();
    host->StartRoutine(Until(flag, after));
    host->StartRoutine(Parent(log));
    Step(3);
    EXPECT_EQ(after, 0);
    flag = true;
    Step();
    EXPECT_EQ(after, 1);
    StepSeconds(0.2f);
    EXPECT_EQ(log, (std::vector<int>{1, 10, 11, 2}));
}

eng::Routine SelfStopper(eng::GameObject* host, eng::RoutineId& self, int& count) {
    // This wait lets StartRoutine return, and only then is the id stored. As self is a reference,
    // the routine sees it after resuming; before the wait it would still read 0.
    co_await eng::NextFrame();
    ++count;
    host->StopRoutine(self);  // stopping yourself is deferred until you yield
    co_await eng::NextFrame();
    ++count;
}

TEST_F(RoutineTest, ARoutineMayStopItself) {
    int count = 0;
    eng::RoutineId id = 0;
    auto* host = Create();
    id = host->StartRoutine(SelfStopper(host, id, count));
    Step(4);
    EXPECT_EQ(count, 1);
}

}  // namespace
