#include "game/gamestate/LevelUpBanner.h"

#include <string>

#include "engine/ui/Text.h"
#include "game/core/EventManager.h"
#include "game/core/LabelView.h"
#include "game/core/Templates.h"
#include "game/dishes/EffectPool.h"

namespace game {

void LevelUpBanner::Awake() {
    _uiText.ParseDialogues("Text/UI_Text", "UI_ID");
    EventManager::StartListening(events::LevelIncremented,
                                 Listener::Of<&LevelUpBanner::OnLevelIncremented>(this));
    EventManager::StartListening(events::FrenzyMode, Listener::Of<&LevelUpBanner::OnFrenzyMode>(this));
}

namespace {

// Each banner's template and the id of its words.
struct Banner {
    const eng::TemplateKey* key;
    const char* words;
};
const Banner kLevelUp{&templates::kLevelUpBanner, "gp_level_up"};
const Banner kFrenzy{&templates::kFrenzyCallout, "gp_frenzy"};

void Show(const Banner& b, const TextTable& words) {
    eng::GameObject* banner = EffectPool::Take(*b.key);
    if (eng::Text* t = LabelView::TextOf(banner)) t->text = words.Get(b.words);
}

}  // namespace

void LevelUpBanner::Start() {
    // The banners waiting in the pool carry their words already, so the scene's pass ahead
    // renders them at the sizes their pop reaches, and showing one makes no texture. (Built
    // here if the game's own warm-up has not started yet.)
    for (const Banner& b : {kLevelUp, kFrenzy}) {
        EffectPool::Prewarm(*b.key, 1);
        if (eng::Text* t = LabelView::TextOf(EffectPool::Next(*b.key))) t->text = _uiText.Get(b.words);
    }
}

void LevelUpBanner::OnFrenzyMode() {
    Show(kFrenzy, _uiText);
}

void LevelUpBanner::OnLevelIncremented() {
    Show(kLevelUp, _uiText);
}

}  // namespace game
