/*
 * Keeps a list of put-away instances for each template key. Take hands out the one given back
 * last, after Restart has reset it, and builds a new one when the list has none left; Give
 * switches an instance off, detaches it and appends it. The PooledEffect on the root ties the two
 * together: its key finds the list to return to and its free flag tells whether the instance is
 * already there. Entries can outlive their objects, so a list may hold dead ones until they are
 * skipped or dropped.
 */
#include "game/dishes/EffectPool.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/assets/Prefabs.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/WorldDrawable.h"
#include "game/dishes/PlateMark.h"

namespace game {

namespace {

// Both the room made for a list and the length at which Give starts to drop dead entries.
constexpr size_t kListReserve = 16;

struct FreeList {
    std::vector<eng::Ref<eng::GameObject>> free;
    size_t prewarmed = 0;  // built ahead for this scene; 0 when the template is built on demand
};

// Built at the first call. Adding a key leaves references to other lists valid, as unordered_map
// never moves its elements.
std::unordered_map<std::string, FreeList>& FreeLists() {
    static std::unordered_map<std::string, FreeList> lists;
    return lists;
}

// Entries of effects that went with their scene: each would keep its object's life token, and
// every count would walk past it, game after game.
void DropGone(FreeList& list) {
    std::erase_if(list.free, [](const eng::Ref<eng::GameObject>& r) {
        const eng::GameObject* g = r.Get();
        return !g || g->IsDestroying();
    });
}

// Back to the start, in the order a fresh build does it: particle seeds, then animations.
void Restart(eng::GameObject* g) {
    // A parent's components come before its children's. Reseed draws from Random, so this order
    // decides which system gets which seed.
    for (size_t i = 0; i < g->componentCount(); ++i) {
        eng::Component* c = g->GetComponentAt(i);
        if (auto* ps = dynamic_cast<eng::ParticleSystem*>(c)) {
            ps->Clear();
            ps->Stop();
            ps->Reseed();
        }
        if (auto* a = dynamic_cast<eng::Animator*>(c)) a->Rebind();
        if (auto* d = dynamic_cast<eng::WorldDrawable*>(c)) d->RenumberDrawable();
        if (auto* m = dynamic_cast<PlateMark*>(c)) m->Recapture();
    }
    for (size_t i = 0; i < g->childCount(); ++i) Restart(g->GetChild(i));
}

}  // namespace

eng::GameObject* EffectPool::Take(const eng::TemplateKey& key) {
    FreeList& list = FreeLists()[key.str()];
    while (!list.free.empty()) {
        eng::GameObject* g = list.free.back().Get();
        list.free.pop_back();
        if (!g || g->IsDestroying()) continue;  // gone with its scene
        g->GetComponent<PooledEffect>()->free = false;
        // Done before SetActive, so the instance is never active in the state its last use left it
        // in.
        Restart(g);
        g->SetActive(true);
        return g;
    }
    if (list.prewarmed)
        eng::Log::Info("effects: all %zu of %s are in use; one more is built", list.prewarmed,
                       key.str().c_str());
    eng::GameObject* g = eng::Prefabs::Instantiate(key);
    if (g) g->AddComponent<PooledEffect>()->key = key.str();
    return g;
}

eng::GameObject* EffectPool::Next(const eng::TemplateKey& key) {
    FreeList& list = FreeLists()[key.str()];
    // With the dead entries gone, the back of the list is the one Take would reach after skipping
    // them.
    DropGone(list);
    return list.free.empty() ? nullptr : list.free.back().Get();
}

void EffectPool::Prewarm(const eng::TemplateKey& key, size_t n) {
    DropGone(FreeLists()[key.str()]);
    // Building may draw from Random; putting the state back at the end hides that from the game.
    const eng::Random::State saved = eng::Random::state();
    std::vector<eng::GameObject*> built;
    // Only the shortfall is built: with 2 free and n at 6, four are added.
    for (size_t have = freeCount(key); have < n; ++have) {
        eng::GameObject* g = eng::Prefabs::Instantiate(key);
        if (!g) break;
        g->AddComponent<PooledEffect>()->key = key.str();
        built.push_back(g);
    }
    for (eng::GameObject* g : built) Give(g);
    FreeList& list = FreeLists()[key.str()];
    list.free.reserve(std::max(kListReserve, n));
    list.prewarmed = n;
    eng::Random::SetState(saved);
}

void EffectPool::Give(eng::GameObject* root) {
    if (!root || root->IsDestroying()) return;
    auto* mark = root->GetComponent<PooledEffect>();
    root->SetActive(false);
    if (root->parent()) root->SetParent(nullptr);
    // Without a mark there is no key, hence no list to return to.
    if (!mark) {
        eng::Destroy(root);
        return;
    }
    // A second entry for the same object would let Take hand it to two users at once.
    if (mark->free) return;  // already given back
    mark->free = true;
    FreeList& pool = FreeLists()[mark->key];
    // Effects of templates never prewarmed are only given back here.
    if (!pool.prewarmed && pool.free.size() >= kListReserve) DropGone(pool);
    auto& list = pool.free;
    list.reserve(kListReserve);
    list.emplace_back(root);
}

size_t EffectPool::freeCount(const eng::TemplateKey& key) {
    // Looked up with find, since indexing would create an empty list just for asking.
    auto it = FreeLists().find(key.str());
    if (it == FreeLists().end()) return 0;
    size_t n = 0;
    for (const auto& r : it->second.free)
        if (r) ++n;
    return n;
}

size_t EffectPool::entryCount(const eng::TemplateKey& key) {
    auto it = FreeLists().find(key.str());
    return it == FreeLists().end() ? 0 : it->second.free.size();
}

}  // namespace game
