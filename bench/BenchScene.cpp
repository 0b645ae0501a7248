/*
 * Sets up the game for benchmarks without the application's runner, either in the middle of play
 * or from the title, and condenses timings into percentiles. Both starts share one install step
 * that rebuilds the engine from scratch, and the caller then steps the engine itself. The input
 * backend belongs to the caller and has to live until StopGame, which detaches it before resetting
 * the engine.
 */
#include "bench/BenchScene.h"

#include <algorithm>
#include <numeric>

#include "content/Content.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInputBackend.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "game/bot/AutoPlayer.h"
#include "game/core/EventManager.h"

namespace bench {

namespace {
// The engine as a headless run sets it up, the game's content registered, the tutorial done.
void Install(eng::ScriptedInputBackend& input, uint64_t seed) {
    // Comes first, so that the systems installed below go into a fresh engine and repeated starts
    // do not pile up.
    eng::Engine::Reset();
    eng::Random::InitState(seed);
    eng::PhysicsWorld::Install();
    eng::AnimationSystem::Install();
    eng::Input::SetBackend(&input);
    eng::InputSystem::Install();
    eng::Assets::SetRoots({SUSHI_SOURCE_DIR "/assets", SUSHI_GENERATED_DIR});
    eng::PlayerPrefs::Close();
    eng::PlayerPrefs::SetInt("tutorialDone", 1);
    content::RegisterAll();
}
}  // namespace

void StartGame(eng::ScriptedInputBackend& input, bool bot, uint64_t seed) {
    Install(input, seed);
    eng::Camera::main().pixelWidth = 1080;
    eng::Camera::main().pixelHeight = 1920;
    eng::SceneManager::LoadScene("SampleScene");
    for (int i = 0; i < 3; ++i) eng::Engine::Step(kStep);
    // The scene was loaded directly, without the boot scene, so the event that marks the end of
    // the fade is raised by hand.
    game::EventManager::TriggerEvent(game::events::FadeOutFinished);
    // 240 steps of 1/60 second are four seconds of game time.
    for (int i = 0; i < 240; ++i) eng::Engine::Step(kStep);  // plates served, pools warm
    if (bot) game::AutoPlayer::Create(game::AutoPlayer::Policy::Good, &input, seed);
}

void StartWholeGame(eng::ScriptedInputBackend& input, uint64_t seed) {
    Install(input, seed);
    // The bot exists before the first scene here, as it also has to get through the title.
    game::AutoPlayer::Create(game::AutoPlayer::Policy::Good, &input, seed);
    content::SetBootTarget(content::FirstScene());
    content::SetQuickBoot(false);
    eng::SceneManager::LoadScene("Boot");
}

void StopGame() {
    eng::Input::SetBackend(nullptr);
    eng::Engine::Reset();
}

Stats Summarise(std::vector<double>& samples) {
    Stats s;
    if (samples.empty()) return s;
    std::sort(samples.begin(), samples.end());
    // With 10 samples, p50 takes index 5 and p99 index 9, the same as the maximum. The clamp keeps
    // the index inside the array even for q = 1.
    const auto at = [&](double q) {
        return samples[std::min(samples.size() - 1,
                                static_cast<size_t>(q * static_cast<double>(samples.size())))];
    };
    s.mean = std::accumulate(samples.begin(), samples.end(), 0.0) / static_cast<double>(samples.size());
    s.p50 = at(0.5);
    s.p99 = at(0.99);
    s.max = samples.back();
    return s;
}

}  // namespace bench
