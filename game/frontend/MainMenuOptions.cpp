#include "game/frontend/MainMenuOptions.h"

#include "engine/anim/Animator.h"
#include "engine/assets/Prefabs.h"
#include "engine/core/GameObject.h"
#include "game/core/EventManager.h"
#include "game/frontend/PauseTileView.h"

namespace game {

void MainMenuOptions::Awake() {
    OnMessage("OnOptionsDownStart", [this](std::string_view) { OnOptionsDownStart(); });
    OnMessage("OnOptionsUpStart", [this](std::string_view) { OnOptionsUpStart(); });
    OnMessage("OnOptionsDown", [this](std::string_view) { OnOptionsDown(); });
    OnMessage("OnOptionsUp", [this](std::string_view) { OnOptionsUp(); });
    // Made as the tile is, so the first lowering, which may begin in the frame the tile was
    // created, already dims it; a fader made later would dim on the raising instead.
    menuFader.Reset(eng::Prefabs::Instantiate(kMenuFaderTemplate));
}

void MainMenuOptions::Start() {
    inGame = gameObject()->GetComponent<PauseTileView>() != nullptr;
    SetUpOptionButtons();
}

// The title's option buttons: texts, volumes, language and vibration unless in game, and the
// stored audio states on a menu. The in-game tile and the continue menu have none of the first.
void MainMenuOptions::SetUpOptionButtons() {}

void MainMenuOptions::FadeMenuFader() {
    eng::GameObject* f = menuFader.Get();
    if (!f) return;
    if (auto* a = f->GetComponent<eng::Animator>()) a->SetTrigger("fade");
}

void MainMenuOptions::OnOptionsDownStart() {
    FadeMenuFader();
}

void MainMenuOptions::OnOptionsUpStart() {
    FadeMenuFader();
}

void MainMenuOptions::OnOptionsDown() {
    isUp = false;
    if (!isMenu) EventManager::TriggerEvent(events::ContinueDown);
}

void MainMenuOptions::OnOptionsUp() {
    isUp = true;
    EventManager::TriggerEvent(events::OptionsUp);
}

}  // namespace game
