#include "game/dishes/TripleTapHosomaki.h"

#include <string>

#include "engine/render/SpriteRenderer.h"
#include "game/core/EventManager.h"

namespace game {

void TripleTapHosomaki::AfterTap() {
    ++tapCounter;
    EventManager::TriggerEvent("SushiTapped", this);
    if (tapCounter == kBites) {
        RenderParticleAndPrice();
        ResetSushi();
        return;
    }
    if (auto* r = piece()->GetComponent<eng::SpriteRenderer>())
        r->sprite = eng::Sprites::Load(tekkamaki_dir + name + "/" + name + std::to_string(tapCounter));
}

}  // namespace game
