#include "game/frontend/ParkedTemplates.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "engine/assets/Prefabs.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"

namespace game {

namespace {

// Parked instances go by another name, so nothing looking a menu up by name finds one.
constexpr const char* kParkedName = "Parked";

struct Parked {
    std::string key;
    eng::Ref<eng::GameObject> object;
};

struct Store {
    eng::Ref<eng::GameObject> holder;
    std::vector<Parked> parked;
};

Store& TheStore() {
    static Store store;
    return store;
}

// What the instance's behaviours will do first when they wake, done while it is built.
void PrepareToWake(eng::GameObject* g) {
    for (size_t i = 0; i < g->componentCount(); ++i)
        if (auto* b = dynamic_cast<eng::Behaviour*>(g->GetComponentAt(i))) b->ReserveMessages();
    for (size_t i = 0; i < g->childCount(); ++i) PrepareToWake(g->GetChild(i));
}

// Instances are named after the template's last part.
std::string_view NameOf(std::string_view key) {
    const size_t slash = key.find_last_of('/');
    return slash == std::string_view::npos ? key : key.substr(slash + 1);
}

}  // namespace

void ParkedTemplates::Park(const eng::TemplateKey& key, int count) {
    Store& st = TheStore();
    eng::GameObject* holder = st.holder.Get();
    if (!holder) {
        holder = eng::World::Get().CreateObject("ParkedTemplates");
        holder->SetActive(false);
        st.holder.Reset(holder);
        st.parked.clear();
    }
    // Building ahead must not move the game's random sequence.
    const eng::Random::State saved = eng::Random::state();
    for (int i = 0; i < count; ++i) {
        eng::GameObject* g = eng::Prefabs::Instantiate(key, holder);
        if (!g) break;
        g->name = kParkedName;
        PrepareToWake(g);
        st.parked.push_back({key.str(), eng::Ref<eng::GameObject>(g)});
    }
    eng::Random::SetState(saved);
}

eng::GameObject* ParkedTemplates::Take(const eng::TemplateKey& key) {
    for (Parked& p : TheStore().parked) {
        eng::GameObject* g = p.object.Get();
        if (!g || g->IsDestroying() || p.key != key.str()) continue;
        p.object.Reset();
        g->name = NameOf(key.str());
        g->SetParent(nullptr);
        return g;
    }
    return eng::Prefabs::Instantiate(key);
}

}  // namespace game
