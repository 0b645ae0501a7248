/*
 * Maps template names to builder functions and makes objects from them: Instantiate creates a
 * root, then lets the registered builder fill it in.
 */
#include "engine/assets/Prefabs.h"

#include <map>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace eng {

namespace {
std::map<std::string, Prefabs::Builder>& Registry() {
    // Created on first use, so registering works even during the start-up of other files' globals.
    static std::map<std::string, Prefabs::Builder> r;
    return r;
}
}  // namespace

void Prefabs::Register(const TemplateKey& key, Builder builder) {
    Registry()[key.str()] = std::move(builder);
}
bool Prefabs::Has(const TemplateKey& key) {
    return Registry().count(key.str()) != 0;
}

GameObject* Prefabs::Instantiate(const TemplateKey& templateKey, GameObject* parent) {
    const std::string& key = templateKey.str();
    auto it = Registry().find(key);
    if (it == Registry().end()) {
        // Whatever asked for it goes without: a content fault, not a player's.
        Log::ErrorOnce("prefab:" + key, "no template named '%s'", key.c_str());
        return nullptr;
    }
    World& w = World::Get();
    const auto slash = key.find_last_of('/');
    // The object is named after the last part of the key: "UI/Button" gives "Button".
    GameObject* root = w.CreateObject(slash == std::string::npos ? key : key.substr(slash + 1), parent);
    w.BeginBuild();
    it->second(root);
    w.EndBuild();
    return root;
}

void Prefabs::Clear() {
    Registry().clear();
}

}  // namespace eng
