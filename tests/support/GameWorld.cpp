/*
 * Sets up the engine for tests that play the game by script, and tears it down again. Finger and
 * key events are queued on the scripted backend for the current frame, and a step then delivers
 * them. Raised events come back through the ears, which append to `heard` for Count and Last to
 * search.
 */
#include "tests/support/GameWorld.h"

#include "engine/anim/AnimationSystem.h"
#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/input/AppLifecycle.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "game/core/EventManager.h"

namespace test {

namespace {
// One listener owner per name, so each name knows what it is.
struct NamedEar {
    std::string name;
    std::vector<GameWorld::Heard>* out;
    void Hear(const game::Payload& p) { out->push_back({name, p.object()}); }
};
// Held by pointer because listeners keep each ear's address, which must not move when the vector
// grows.
std::vector<std::unique_ptr<NamedEar>> g_ears;
}  // namespace

void GameWorld::SetUp() {
    // Comes first because it resets the engine, which would undo the installs below.
    TestWorld::SetUp();
    eng::PhysicsWorld::Install();
    eng::AnimationSystem::Install();
    eng::Input::Clear();
    input.Clear();
    eng::Input::SetBackend(&input);
    eng::InputSystem::Install();
    eng::AppLifecycle::Install();
    eng::Time::SetAwayAfter(eng::Time::kAwayFrame);
    eng::Camera& cam = eng::Camera::main();
    cam.pixelWidth = 1080;
    cam.pixelHeight = 1920;
    cam.orthographicSize = 5.0f;
    cam.position = {};
    eng::Assets::SetRoots({SUSHI_SOURCE_DIR "/assets"});
    eng::PlayerPrefs::Close();
    game::EventManager::CreateHost();
    heard.clear();
    g_ears.clear();
}

void GameWorld::TearDown() {
    eng::AppLifecycle::Reset();
    // `input` belongs to this fixture and dies with it, so the engine must let go of it.
    eng::Input::SetBackend(nullptr);
    eng::Input::Clear();
    TestWorld::TearDown();
    // Freed only after the engine's reset, since listeners hold raw pointers to the ears.
    g_ears.clear();
}

void GameWorld::Finger(int id, eng::TouchPhase phase, eng::Vec2 world) {
    input.PushWorld(eng::ScriptedInputBackend::CurrentFrame(), id, phase, world);
    Step();
}

void GameWorld::Swipe(eng::Vec2 from, eng::Vec2 to, int id, int steps) {
    Press(from, id);
    // Starts at 1 because the press was already at `from`. Four steps move to 1/4, 1/2, 3/4 and
    // the end, so with press and release the swipe takes six frames.
    for (int i = 1; i <= steps; ++i) MoveTo(eng::Vec2::Lerp(from, to, static_cast<float>(i) / steps), id);
    Release(to, id);
}

void GameWorld::BackKey() {
    input.PushBack(eng::ScriptedInputBackend::CurrentFrame());
    Step();
}

// Naming an event twice adds two ears, and each raise is then counted twice.
void GameWorld::Listen(const std::vector<std::string>& names) {
    for (const auto& n : names) {
        g_ears.push_back(std::make_unique<NamedEar>(NamedEar{n, &heard}));
        game::EventManager::ListenUntyped(game::EventName{n},
                                          game::Listener::Of<&NamedEar::Hear>(g_ears.back().get()));
    }
}

// Searches from the newest raise back. Only the address was recorded, so the object may be gone by
// now.
const void* GameWorld::Last(const std::string& name) const {
    for (auto it = heard.rbegin(); it != heard.rend(); ++it)
        if (it->name == name) return it->object;
    return nullptr;
}

int GameWorld::Count(const std::string& name) const {
    int n = 0;
    for (auto& h : heard) n += h.name == name;
    return n;
}

}  // namespace test
