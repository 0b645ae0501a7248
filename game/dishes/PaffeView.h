#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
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
    // The item on a belt object; null for a plate.
    static Paffe* PaffeOf(const eng::GameObject* root) {
        PaffeView* v = Of(root);
        return v ? v->paffe.Get() : nullptr;
    }
};

}  // namespace game
