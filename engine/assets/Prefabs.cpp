/*
 * Keeps a program-wide table from key to builder function and runs the builder on a new root
 * object when its key is instantiated. Registering a key again replaces its builder.
 */
#include "engine/assets/Prefabs.h"

#include <map>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace eng {

namespace {
std::map<std::string, Prefabs::Builder>& Registry() {
    static std::map<std::string, Prefabs::Builder> r;
    return r;
}
}  // namespace

void Prefabs::Register(const std::string& key, Builder builder) {
    Registry()[key] = std::move(builder);
}
bool Prefabs::Has(const std::string& key) {
    return Registry().count(key) != 0;
}

GameObject* Prefabs::Instantiate(const std::string& key, GameObject* parent) {
    auto it = Registry().find(key);
    if (it == Registry().end()) {
        Log::WarningOnce("prefab:" + key, "no template named '%s'", key.c_str());
        return nullptr;
    }
    World& w = World::Get();
    const auto slash = key.find_last_of('/');
    // The key "Prefabs/UI/Button" names the object "Button".
    GameObject* root = w.CreateObject(slash == std::string::npos ? key : key.substr(slash + 1), parent);
    w.BeginBuild();
    // A builder must not call Clear, which would destroy it while it runs; registering new keys
    // leaves the iterator valid.
    it->second(root);
    w.EndBuild();
    return root;
}

void Prefabs::Clear() {
    Registry().clear();
}

}  // namespace eng
