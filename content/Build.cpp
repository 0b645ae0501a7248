/*
 * Puts together the small parts that scenes and templates are built from. Child is the base: it
 * hangs a new object under a parent, and the Add helpers then put one component each on an object
 * and return that component, so the caller can set whatever else it needs. Nothing is kept between
 * calls.
 */
#include "content/Build.h"

#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/core/EventManager.h"
#include "game/persistence/PlayConsoleManager.h"
#include "game/persistence/PrefsManager.h"
#include "game/services/AdShowScript.h"

namespace content {

void CreateSceneHosts() {
    game::EventManager::CreateHost();
    eng::CreateGameObject("PrefsManager")->AddComponent<game::PrefsManager>();
    game::AdShowScript::CreateHost();
    game::PlayConsoleManager::CreateHost();
}

eng::GameObject* Child(eng::GameObject* parent, const char* name, eng::Vec2 localPos) {
    eng::GameObject* g = eng::CreateGameObject(name, parent);
    g->transform().SetLocalPosition(localPos);
    return g;
}

eng::SpriteRenderer* AddSprite(eng::GameObject* g, const std::string& key, int order) {
    auto* r = g->AddComponent<eng::SpriteRenderer>();
    // An empty key gives a renderer with no sprite, instead of asking the loader for a nameless
    // one.
    r->sprite = key.empty() ? nullptr : eng::Sprites::Load(key);
    r->sortingOrder = order;
    return r;
}

eng::Rigidbody2D* AddWeightlessBody(eng::GameObject* g) {
    auto* b = g->AddComponent<eng::Rigidbody2D>();
    b->SetGravityScale(0.0f);
    // Light enough that a swipe of 160 throws it off screen in about half a second; a fixed
    // inertia so piece and plate spin alike with or without their touch area.
    b->SetMass(kItemMass);
    b->SetInertia(kItemInertia);
    b->SetLinearDrag(0.0f);
    b->SetAngularDrag(0.05f);
    // The layer belongs to the whole object, so a collider on it also falls under the rule in
    // RegisterDishContent that items pass through each other.
    g->layer = kItemLayer;
    return b;
}

eng::GameObject* UiChild(eng::GameObject* parent, const char* name) {
    eng::GameObject* g = Child(parent, name);
    g->AddComponent<eng::RectTransform>();
    return g;
}

eng::Image* AddImage(eng::GameObject* g, const char* key) {
    auto* img = g->AddComponent<eng::Image>();
    img->sprite = eng::Sprites::Load(key);
    return img;
}

eng::BoxCollider2D* AddBox(eng::GameObject* g, eng::Vec2 offset, eng::Vec2 size, bool enabled) {
    auto* c = g->AddComponent<eng::BoxCollider2D>();
    c->SetOffset(offset);
    c->SetSize(size);
    c->SetEnabled(enabled);
    return c;
}

}  // namespace content
