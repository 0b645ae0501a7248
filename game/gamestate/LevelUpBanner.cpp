#include "game/gamestate/LevelUpBanner.h"

#include <string>
#include <utility>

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

void LevelUpBanner::Start() {
    // The banners waiting in the pool carry their words already, so the scene's pass ahead
    // renders them at the sizes their pop reaches, and showing one makes no texture.
    for (const auto& [key, id] : {std::pair{&templates::kLevelUpBanner, "gp_level_up"},
                                  std::pair{&templates::kFrenzyCallout, "gp_frenzy"}}) {
        EffectPool::Prewarm(*key, 1);
        if (eng::Text* t = LabelView::TextOf(EffectPool::Next(*key))) t->text = _uiText.Get(id);
    }
}

void LevelUpBanner::OnFrenzyMode() {
    eng::GameObject* banner = EffectPool::Take(templates::kFrenzyCallout);
    if (eng::Text* t = LabelView::TextOf(banner)) t->text = _uiText.Get("gp_frenzy");
}

void LevelUpBanner::OnLevelIncremented() {
    eng::GameObject* banner = EffectPool::Take(templates::kLevelUpBanner);
    if (eng::Text* t = LabelView::TextOf(banner)) t->text = _uiText.Get("gp_level_up");
}

}  // namespace game
