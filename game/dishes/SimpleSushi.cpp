#include "game/dishes/SimpleSushi.h"

#include "engine/render/SpriteRenderer.h"
#include "game/core/EventManager.h"

namespace game {

void SimpleSushi::AfterTap() {
    EventManager::TriggerEvent(events::SushiTapped, this);
    RenderParticleAndPrice();
    ResetSushi();
}

void TripleTapHosomaki::AfterTap() {
    ++tapCounter;
    EventManager::TriggerEvent(events::SushiTapped, this);
    if (tapCounter == kBites) {
        RenderParticleAndPrice();
        ResetSushi();
        return;
    }
    if (auto* r = piece()->GetComponent<eng::SpriteRenderer>())
        r->sprite = eng::Sprites::Load(tekkamaki_dir + name + "/" + name + std::to_string(tapCounter));
}

}  // namespace game
