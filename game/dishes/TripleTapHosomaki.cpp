#include "game/dishes/TripleTapHosomaki.h"

#include <string>

#include "engine/render/SpriteRenderer.h"
#include "game/core/EventManager.h"

namespace game {

namespace {
// One key kept and rewritten, with its room made with the program: no string is built per bite.
std::string WithRoom() {
    std::string s;
    s.reserve(96);
    return s;
}
std::string g_biteKey = WithRoom();
}  // namespace

void TripleTapHosomaki::AfterTap() {
    ++tapCounter;
    EventManager::TriggerEvent(events::SushiTapped, this);
    if (tapCounter == kBites) {
        RenderParticleAndPrice();
        ResetSushi();
        return;
    }
    if (auto* r = piece()->GetComponent<eng::SpriteRenderer>()) r->sprite = BiteSprite(name, tapCounter);
}

const eng::Sprite* TripleTapHosomaki::BiteSprite(std::string_view name, int bite) {
    g_biteKey.assign(tekkamaki_dir).append(name).append("/").append(name).append(std::to_string(bite));
    return eng::Sprites::Load(g_biteKey);
}

}  // namespace game
