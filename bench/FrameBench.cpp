#include <benchmark/benchmark.h>

#include "bench/AllocCounter.h"
#include "content/Content.h"
#include "content/GameSceneContent.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInputBackend.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "game/bot/AutoPlayer.h"
#include "game/core/EventManager.h"

namespace {

// The game scene as a headless run has it: physics, animation, sound silent, no drawing.
void StartGame(eng::ScriptedInputBackend& input) {
    eng::Engine::Reset();
    eng::Random::InitState(77);
    eng::PhysicsWorld::Install();
    eng::AnimationSystem::Install();
    eng::Input::SetBackend(&input);
    eng::InputSystem::Install();
    eng::Camera::main().pixelWidth = 1080;
    eng::Camera::main().pixelHeight = 1920;
    eng::Assets::SetRoots({SUSHI_SOURCE_DIR "/assets", SUSHI_GENERATED_DIR});
    eng::PlayerPrefs::Close();
    eng::PlayerPrefs::SetInt("tutorialDone", 1);
    content::RegisterAll();
    eng::SceneManager::LoadScene("SampleScene");
    for (int i = 0; i < 3; ++i) eng::Engine::Step(1.0f / 60.0f);
    game::EventManager::TriggerEvent(game::events::FadeOutFinished);
    for (int i = 0; i < 240; ++i) eng::Engine::Step(1.0f / 60.0f);  // plates served, pools warm
}

void RunFrames(benchmark::State& state) {
    const uint64_t before = bench::Allocations();
    int64_t frames = 0;
    for (auto _ : state) {
        eng::Engine::Step(1.0f / 60.0f);
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        frames ? static_cast<double>(bench::Allocations() - before) / static_cast<double>(frames) : 0.0;
    eng::Input::SetBackend(nullptr);
    eng::Engine::Reset();
}

// A steady frame: the plates wait on the counter, the belt ticks, the chef breathes.
void BM_SteadyFrame(benchmark::State& state) {
    eng::ScriptedInputBackend input;
    StartGame(input);
    RunFrames(state);
}
BENCHMARK(BM_SteadyFrame)->Unit(benchmark::kMicrosecond);

// Frames of a game being played by the bot: plates eaten, swiped, served, tea, stacks.
void BM_PlayedFrame(benchmark::State& state) {
    eng::ScriptedInputBackend input;
    StartGame(input);
    game::AutoPlayer::Create(game::AutoPlayer::Policy::Good, &input, 77);
    RunFrames(state);
}
BENCHMARK(BM_PlayedFrame)->Unit(benchmark::kMicrosecond)->Iterations(6000);

}  // namespace

BENCHMARK_MAIN();
