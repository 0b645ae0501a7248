/*
 * Checks when a particle system emits, how long its particles live and which clock it follows.
 * Tests set the fields right after creation, before the first step, and then advance frames of
 * 1/60 s. Two states are told apart: isPlaying means that emission is still running, while IsAlive
 * also covers particles left over after it.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/ParticleSystem.h"
#include "tests/support/TestWorld.h"

namespace {

using eng::ParticleSystem;

class ParticleSystemTest : public test::TestWorld {
  protected:
    // A one-shot burst: ten particles living half a second, as an eaten plate shows.
    ParticleSystem* MakeBurst(int max = 32) {
        auto* ps = Create("burst")->AddComponent<ParticleSystem>(max);
        ps->looping = false;
        ps->duration = 0.2f;
        ps->rateOverTime = 0.0f;
        ps->AddBurst(0.0f, 10);
        // Lifetimes are drawn from this range, so none of the ten dies before 0.4 s and all are
        // gone after 0.5 s.
        ps->startLifetime = {0.4f, 0.5f};
        ps->startSpeed = {1.0f, 2.0f};
        return ps;
    }
};

TEST_F(ParticleSystemTest, PlayOnAwakeBurstsThenDiesOut) {
    ParticleSystem* ps = MakeBurst();
    EXPECT_TRUE(ps->isPlaying());  // alive from the start, before its first step
    EXPECT_TRUE(ps->IsAlive());
    Step();
    EXPECT_EQ(ps->particleCount(), 10);
    // This lands past the 0.2 s duration but before the shortest lifetime, so emission has ended
    // and all ten are still there.
    StepSeconds(0.3f);
    EXPECT_FALSE(ps->isPlaying());  // the cycle is over, no looping
    EXPECT_EQ(ps->particleCount(), 10);
    EXPECT_TRUE(ps->IsAlive());
    // About 0.57 s in total, beyond the longest lifetime.
    StepSeconds(0.25f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->IsAlive());
}

TEST_F(ParticleSystemTest, StopEndsEmissionButLetsParticlesLive) {
    auto* ps = Create("smoke")->AddComponent<ParticleSystem>(64);
    ps->rateOverTime = 30.0f;
    ps->startLifetime = 1.0f;
    StepSeconds(0.5f);
    const int live = ps->particleCount();
    // 30 per second for 0.5 s gives 15; one either way allows for rounding at the frame edges.
    EXPECT_GE(live, 14);
    EXPECT_LE(live, 16);
    ps->Stop();
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->IsAlive());
    Step();
    EXPECT_LE(ps->particleCount(), live);  // nothing new
    // Longer than the 1 s lifetime, so even the youngest particle has died.
    StepSeconds(1.1f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->IsAlive());
    // Play starts over; Clear removes what lives.
    ps->Play();
    StepSeconds(0.2f);
    EXPECT_GT(ps->particleCount(), 0);
    ps->Clear();
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->IsAlive());  // still emitting
}

TEST_F(ParticleSystemTest, PlayOnAwakeCanBeTurnedOffRightAfterCreation) {
    ParticleSystem* ps = MakeBurst();
    // Creation alone does not fix the choice: the flag still counts when changed before the first
    // step.
    ps->playOnAwake = false;
    StepSeconds(0.2f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->IsAlive());
    ps->Play();
    Step();
    EXPECT_EQ(ps->particleCount(), 10);
}

TEST_F(ParticleSystemTest, GameTimeParticlesFreezeAtTimeScaleZero) {
    ParticleSystem* game = MakeBurst();
    ParticleSystem* real = MakeBurst();
    // The two systems differ only in their clock, so any difference below comes from the time
    // scale.
    real->useUnscaledTime = true;
    Step();
    eng::Time::SetTimeScale(0.0f);
    StepSeconds(2.0f);
    EXPECT_EQ(game->particleCount(), 10);
    EXPECT_TRUE(game->IsAlive());
    // Its clock stopped after the single frame that ran before the freeze.
    EXPECT_FLOAT_EQ(game->time(), 1.0f / 60.0f);
    EXPECT_EQ(real->particleCount(), 0);
    EXPECT_FALSE(real->IsAlive());
    eng::Time::SetTimeScale(1.0f);
    StepSeconds(1.0f);
    EXPECT_FALSE(game->IsAlive());
}

TEST_F(ParticleSystemTest, PoolNeverGrows) {
    // The burst asks for ten, so a limit of four is hit at once; the surplus is dropped.
    ParticleSystem* ps = MakeBurst(4);
    Step();
    EXPECT_EQ(ps->particleCount(), 4);
    EXPECT_EQ(ps->maxParticles(), 4);
    ps->Emit(100);
    EXPECT_EQ(ps->particleCount(), 4);
}

TEST_F(ParticleSystemTest, LoopingKeepsEmittingAndInactiveObjectsStandStill) {
    auto* ps = Create("loop")->AddComponent<ParticleSystem>(8);
    ps->duration = 0.25f;
    ps->rateOverTime = 0.0f;
    ps->AddBurst(0.0f, 1);
    ps->startLifetime = 10.0f;
    // Bursts fall at 0, 0.25, 0.5 and 0.75 s, and the 10 s lifetime keeps all four particles alive
    // for counting.
    StepSeconds(0.9f);
    EXPECT_EQ(ps->particleCount(), 4);  // one burst per quarter second
    ps->gameObject()->SetActive(false);
    StepSeconds(1.0f);
    // Active, it would have burst about four more times in this second.
    EXPECT_EQ(ps->particleCount(), 4);
}

}  // namespace
