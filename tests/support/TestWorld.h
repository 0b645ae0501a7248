#pragma once
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace test {

// A blank engine for one test: fixed step, seeded random numbers, nothing left over from the
// test before. Step() runs whole frames in the engine's order.
class TestWorld : public ::testing::Test {
  protected:
    static constexpr float kStep = 1.0f / 60.0f;
    void SetUp() override {
        eng::Engine::Reset();
        eng::Random::InitState(1234);
    }
    void TearDown() override { eng::Engine::Reset(); }
    void Step(int frames = 1, float dt = kStep) {
        for (int i = 0; i < frames; ++i) eng::Engine::Step(dt);
    }
    // Steps until `seconds` of real time have passed.
    void StepSeconds(float seconds, float dt = kStep) {
        const int frames = static_cast<int>(seconds / dt + 0.5f);
        Step(frames, dt);
    }
    eng::GameObject* Create(const char* name = "obj", eng::GameObject* parent = nullptr) {
        return eng::World::Get().CreateObject(name, parent);
    }
};

}  // namespace test
