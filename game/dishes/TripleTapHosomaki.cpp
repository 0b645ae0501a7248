#include "game/dishes/TripleTapHosomaki.h"

#include <string>

#include "engine/render/SpriteRenderer.h"
#include "game/core/EventManager.h"

namespace game {

void TripleTapHosomaki::AfterTap() {
    ++tapCounter;
    EventManager::TriggerEvent(events::SushiTapped, this);
    if (tapCounter == kBites) {
        RenderParticleAndPrice();
        ResetSushi();
        return;
    }
    if (auto* r = piece()->GetComponent<eng::SpriteRenderer>()) {
        // One key kept and rewritten: no string is built per bite.
        static std::string key;
        key.assign(tekkamaki_dir).append(name).append("/").append(name).append(std::to_string(tapCounter));
        r->sprite = eng::Sprites::Load(key);
    }
}

}  // namespace game
