/*
 * Keeps a table of scene builders by name and swaps scenes in two steps. LoadScene only records
 * the wanted name, a later request replacing an earlier one. ApplyPendingLoad then unloads the old
 * objects and runs the builder, with the systems told before and after.
 */
#include "engine/core/SceneManager.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace eng {

std::map<std::string, SceneManager::Builder>& SceneManager::Builders() {
    // Built on first use, so scenes can be registered during static initialisation.
    static std::map<std::string, Builder> b;
    return b;
}

void SceneManager::RegisterScene(const std::string& name, Builder builder) {
    Builders()[name] = std::move(builder);
}
bool SceneManager::HasScene(const std::string& name) {
    return Builders().count(name) != 0;
}

void SceneManager::LoadScene(const std::string& name) {
    if (!HasScene(name)) {
        Log::Error("LoadScene: no scene named '%s'", name.c_str());
        return;
    }
    _pending = name;
    _hasPending = true;
}

const std::string& SceneManager::activeSceneName() {
    return _active;
}
bool SceneManager::loadPending() {
    return _hasPending;
}

void SceneManager::ApplyPendingLoad() {
    if (!_hasPending) return;
    // Cleared before the builder runs, so a LoadScene made while building stays pending for the
    // next call.
    _hasPending = false;
    ++_loads;
    World& w = World::Get();
    for (ISystem* s : w.systems()) s->BeforeSceneUnload();
    w.UnloadSceneObjects();
    _active = _pending;
    Log::Info("scene '%s' loaded", _active.c_str());
    w.BeginBuild();
    Builders()[_active]();
    w.EndBuild();
    Object::ReserveLives(kSpareLives);
    for (ISystem* s : w.systems()) s->AfterSceneLoad();
}

void SceneManager::Reset() {
    _active.clear();
    _pending.clear();
    _hasPending = false;
}

}  // namespace eng
