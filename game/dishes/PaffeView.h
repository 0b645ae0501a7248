#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "game/dishes/EffectPool.h"
#include "game/dishes/Paffe.h"

namespace eng {
class ParticleSystem;
}

namespace game {

// The parts of a power-up on the belt, handed over by its template: 0 the item itself, 1 its
// glow, 2 its sparkles, in that order under the root.
class PaffeView : public eng::Component {
  public:
    eng::Ref<Paffe> paffe;
    eng::Ref<eng::GameObject> glow;  // sprite and body; thrown with the item
    eng::Ref<eng::ParticleSystem> sparkles;

    static PaffeView* Of(const eng::GameObject* root) {
        return root ? root->GetComponent<PaffeView>() : nullptr;
    }
    // The item on a belt object; null for a plate, and for an item put back in the pool.
    static Paffe* PaffeOf(const eng::GameObject* root) {
        PaffeView* v = Of(root);
        if (!v) return nullptr;
        if (const auto* mark = root->GetComponent<PooledEffect>(); mark && mark->free) return nullptr;
        return v->paffe.Get();
    }
};

}  // namespace game
