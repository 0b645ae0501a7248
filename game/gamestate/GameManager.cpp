#include "game/gamestate/GameManager.h"

#include "engine/anim/Animator.h"
#include "engine/assets/Prefabs.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/AppLifecycle.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/platform/Handheld.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/core/AnimatorNames.h"
#include "game/core/EventManager.h"
#include "game/core/Settings.h"
#include "game/core/Templates.h"
#include "game/dishes/ChefServeAnimationScript.h"
#include "game/dishes/EffectPool.h"
#include "game/dishes/Paffe.h"
#include "game/dishes/PaffeView.h"
#include "game/dishes/PlateView.h"
#include "game/dishes/PowerUp.h"
#include "game/dishes/Sushi.h"
#include "game/frontend/AudioPlayer.h"
#include "game/frontend/MainMenuOptions.h"
#include "game/frontend/ParkedTemplates.h"
#include "game/frontend/SceneFadeTransition.h"
#include "game/gamestate/LevelUpBanner.h"
#include "game/input/TouchController.h"
#include "game/persistence/PrefsManager.h"
#include "game/services/AdShowScript.h"

namespace game {

void GameManager::Start() {
    for (int price : {100, 160, 200, 250, 380, 500}) _dishesEatenColors[price] = 0;
    if (AdShowScript* ads = AdShowScript::Instance) {
        ads->Initialize();
        ads->RequestRewardBasedVideo();
    }
    TouchController::dragThreshold = kDragThreshold;
    EventManager::OpenChannels();
    PrewarmEffects();
    PrepareLateMenus();
    // Only the title can switch vibration on, so a game knows whether its plates will vibrate.
    if (settings::Get(settings::kVibration) == 1) eng::Handheld::Prepare();
    _sushiFalling.reserve(kListedPlates);
    _conveyorBeltSushis.reserve(kListedPlates);
    _wasabiStun = eng::Prefabs::Instantiate(templates::kWasabiStun);
    if (_wasabiStun) _wasabiStun->SetActive(false);
    EventManager::StartListening(events::SushiTapped, Listener::Of<&GameManager::OnSushiTapped>(this));
    EventManager::StartListening(events::PaffeSpawned, Listener::Of<&GameManager::OnPaffeSpawned>(this));
    _lifecycleToken = eng::AppLifecycle::Add([this](bool away) { OnAppAway(away); });
}

void GameManager::OnDestroy() {
    if (_lifecycleToken) eng::AppLifecycle::Remove(_lifecycleToken);
    if (current == this) current = nullptr;
}

void GameManager::Update() {
    PruneBeltItems();
    if (eng::Input::backPressed()) TogglePauseMenu();
    // Left while the tile was still going up: the pause comes once it is up.
    if (_pauseWhenUp && !eng::AppLifecycle::away()) {
        auto* menu = pauseTile ? pauseTile->gameObject()->GetComponent<MainMenuOptions>() : nullptr;
        if (!menu || menu->isUp) {
            _pauseWhenUp = false;
            if (!paused()) TogglePauseMenu();
        }
    }
}

eng::Animator* GameManager::flow() const {
    return gameObject()->GetComponent<eng::Animator>();
}

bool GameManager::InFlowState(const char* name) const {
    eng::Animator* a = flow();
    return a && a->currentStateName() == name;
}

eng::Ref<Sushi>* GameManager::MutableSpot(ServingSpot s) {
    switch (s) {
        case ServingSpot::Center:
            return &_centerDish;
        case ServingSpot::Left:
            return &_leftDish;
        case ServingSpot::Right:
            return &_rightDish;
        default:
            return nullptr;
    }
}

const eng::Ref<Sushi>* GameManager::Spot(ServingSpot s) const {
    return const_cast<GameManager*>(this)->MutableSpot(s);
}

void GameManager::PutOnSpot(Sushi* plate) {
    if (eng::Ref<Sushi>* spot = plate ? MutableSpot(plate->servingSpot) : nullptr) *spot = plate;
}

void GameManager::ClearSpots() {
    for (eng::Ref<Sushi>* spot : {&_centerDish, &_leftDish, &_rightDish}) {
        if (Sushi* s = spot->Get(); s && !s->destroyed) s->ResetSushi();
        spot->Reset();
    }
}

void GameManager::ShowWasabiStun(bool shown) {
    if (_wasabiStun) _wasabiStun->SetActive(shown);
}

// The effects play shows most, built once here rather than on the first plates eaten. Marks
// stay on their plate while it waits: the bot's long games have up to five smoking plates and
// four skulls out at once.
void GameManager::PrewarmEffects() {
    static const std::pair<const eng::TemplateKey*, size_t> kEffects[] = {
        {&templates::kSushiPriceText, 4}, {&templates::kParticleSushiEaten, 4},
        {&templates::kDeadlySkull, 6},    {&templates::kWasabiSmokeParticles, 8},
        {&templates::kDrinkText, 1},      {&templates::kLevelUpBanner, 1},
        {&templates::kFrenzyCallout, 1},  {&templates::kWoodenTable, 1},
        {&templates::kPaffe, 3},          {&templates::kFlyingHalo, 14}};
    for (const auto& [key, n] : kEffects) EffectPool::Prewarm(*key, n);
}

// What opens late in a game is made here, so opening it mid-game builds nothing and reads no
// files: the bill, the continue offer, their faders, the tutorial's fader and the fade to the
// next scene wait hidden. Nothing built here wakes. (The hurry clock needs nothing: the hunger
// bar builds its one when it starts.)
void GameManager::PrepareLateMenus() {
    ParkedTemplates::Park(templates::kBill, 1);
    ParkedTemplates::Park(templates::kContinue, 1);
    // The continue offer's tile, the offer itself and the bill each dim the game with one.
    ParkedTemplates::Park(templates::kMenuFader, 3);
    ParkedTemplates::Park(templates::kSceneFader, 1);
    ParkedTemplates::Park(templates::kTutorialFader, 1);
}

void GameManager::ExpectFallingPlates(int plates) {
    _sushiFallingNum = plates;
}

void GameManager::AddFallingPlate(eng::GameObject* root) {
    // Plates are pooled: a plate falling again is listed already, and the list stays as long as
    // the pool, in the room made at start.
    for (const auto& ref : _sushiFalling)
        if (ref.Is(root)) return;
    _sushiFalling.emplace_back(root);
}

bool GameManager::TakeFirstAction() {
    if (!_firstTime) return false;
    _firstTime = false;
    return true;
}

Sushi* GameManager::BeltPlate(eng::GameObject* root) {
    Sushi* s = Sushi::LiveOn(PlateView::PieceOf(root));
    return s && s->servingSpot == ServingSpot::ConveyorBelt ? s : nullptr;
}

void GameManager::PruneBeltItems() {
    auto gone = [](const eng::Ref<eng::GameObject>& ref) {
        eng::GameObject* root = ref.Get();
        if (PaffeView::PaffeOf(root)) return false;
        return BeltPlate(root) == nullptr;
    };
    std::erase_if(_conveyorBeltSushis, gone);
}

void GameManager::AddBeltItem(eng::GameObject* root) {
    if (!root) return;
    PruneBeltItems();
    // A plate back from the pool onto the belt in the frame it left it is already listed.
    for (const auto& ref : _conveyorBeltSushis)
        if (ref.Is(root)) return;
    _conveyorBeltSushis.emplace_back(root);
}

void GameManager::OnSushiTapped(Sushi* s) {
    if (!s) return;
    if (s->isHosomaki && s->tapCounter != 3) return;
    _dishesEatenColors[s->price] += 1;
}

void GameManager::OnPaffeSpawned(eng::GameObject* payload) {
    AddBeltItem(payload);
}

void GameManager::SetDishesInteraction(bool value) {
    for (eng::Ref<Sushi>* spot : {&_centerDish, &_leftDish, &_rightDish})
        if (Sushi* s = spot->Get()) s->SetTouchAreaEnabled(value);
}

void GameManager::SwitchDishInteraction(bool on) {
    AllowDishInteraction(on);
    SetDishesInteraction(on);
}

void GameManager::FirstActionFromForcedSwipe() {
    if (InFlowState("NormalGameMode") && TakeFirstAction()) {
        EventManager::TriggerEvent(events::NormalMode);
    }
}

void GameManager::ForceSwipe() {
    for (eng::Ref<Sushi>* spot : {&_centerDish, &_leftDish, &_rightDish}) {
        Sushi* s = spot->Get();
        if (!s || s->destroyed || !s->alreadyDragged || s->isSwiped) continue;
        s->SwipeAway(0.0f, 0.0f);
        if (chef)
            chef->MakeOrder(
                {std::string(s->type), s->servingSpot, std::string(SpotName(s->servingSpot)) + "Dish"});
        FirstActionFromForcedSwipe();
    }
}

void GameManager::ForceSwipeConveyorBelt() {
    PruneBeltItems();
    for (size_t i = 0; i < _conveyorBeltSushis.size(); ++i) {
        eng::GameObject* item = _conveyorBeltSushis[i].Get();
        if (!item) continue;
        if (Paffe* p = PaffeView::PaffeOf(item); p && p->isDragged && !p->isSwiped) {
            p->SwipeAway(0.0f, 0.0f);
            FirstActionFromForcedSwipe();
        }
        if (Sushi* s = BeltPlate(item); s && s->alreadyDragged && !s->isSwiped) {
            s->SwipeAway(0.0f, 0.0f);
            FirstActionFromForcedSwipe();
        }
    }
}

void GameManager::EndSwipe() {
    for (eng::Ref<Sushi>* spot : {&_centerDish, &_leftDish, &_rightDish}) {
        Sushi* s = spot->Get();
        if (!s || !s->alreadyDragged || s->isSwiped) continue;
        s->isSwiped = true;
        s->SwipeAway(0.0f, 0.0f);
    }
}

void GameManager::SwitchBeltItems(bool on, bool platesToo) {
    PruneBeltItems();
    for (size_t i = 0; i < _conveyorBeltSushis.size(); ++i) {
        eng::GameObject* item = _conveyorBeltSushis[i].Get();
        if (Paffe* p = PaffeView::PaffeOf(item)) {
            p->SetLive(on);
        } else if (eng::GameObject* piece = PlateView::PieceOf(item); piece && platesToo) {
            if (auto* box = piece->GetComponent<eng::BoxCollider2D>()) box->SetEnabled(on);
        }
    }
}

void GameManager::LockConveyorBelt() {
    EventManager::TriggerEvent(events::LockPaffe);
    _enabledConveyorBeltSushis = false;
    SwitchBeltItems(false, true);
}

void GameManager::UnlockConveyorBelt() {
    EventManager::TriggerEvent(events::UnlockPaffe);
    _enabledConveyorBeltSushis = true;
    SwitchBeltItems(true, true);
}

void GameManager::DisableConveyorBeltItems() {
    EventManager::TriggerEvent(events::LockPaffe);
    SwitchBeltItems(false, false);
}

void GameManager::EnableConveyorBeltItems() {
    EventManager::TriggerEvent(events::UnlockPaffe);
    SwitchBeltItems(true, false);
}

bool GameManager::paused() const {
    return pauseTile && pauseTile->GetBool(params::Down);
}

void GameManager::TogglePauseMenu() {
    EventManager::TriggerEvent(events::ButtonPressed);
    if (InFlowState("GameOver") || _showContinue) return;
    eng::Animator* tile = pauseTile.Get();
    if (!tile) return;
    auto* menu = tile->gameObject()->GetComponent<MainMenuOptions>();
    const bool isUp = menu ? menu->isUp : true;

    if (tile->GetBool(params::Down)) {
        if (isUp) return;  // still coming down
        ForceSwipe();
        ForceSwipeConveyorBelt();
        eng::Time::SetTimeScale(1.0f);
        tile->SetBool(params::Down, false);
        if (AudioPlayer* ap = audioPlayer.Get()) {
            ap->paused = false;
            if (ap->ost) ap->ost->UnPause();
        }
        EventManager::TriggerEvent(events::OptionsUp);
    } else {
        if (!isUp) return;  // still going up
        eng::Time::SetTimeScale(0.0f);
        tile->SetBool(params::Down, true);
        EventManager::TriggerEvent(events::OptionsDown);
        if (AudioPlayer* ap = audioPlayer.Get()) {
            ap->paused = true;
            if (ap->ost) ap->ost->Pause();
        }
    }
}

void GameManager::GoHome() {
    SceneFadeTransition* fader =
        SceneFadeTransition::Create("TestConcurrentAnimations", {0.0f, 0.0f, 0.0f, 1.0f}, 1.5f, 1.5f);
    eng::Time::SetTimeScale(1.0f);
    if (pauseTile) pauseTile->SetBool(params::Down, false);
    if (fader) fader->StartTransition();
}

void GameManager::ToggleMixer(eng::AudioMixer* mixer) {
    if (!mixer) return;
    float db = 0.0f;
    mixer->GetFloat("volume", db);
    mixer->SetFloat("volume", db != kMutedDb ? kMutedDb : 0.0f);
}

// The pause tile's buttons keep what they change, so the next scene starts with it.
void GameManager::ToggleSFXAudio() {
    ToggleMixer(sfxMixer);
    float db = 0.0f;
    if (sfxMixer && sfxMixer->GetFloat("volume", db)) PrefsManager::SaveSFXVolume(db);
}

void GameManager::ToggleOSTAudio() {
    ToggleMixer(ostMixer);
    float db = 0.0f;
    if (ostMixer && ostMixer->GetFloat("volume", db)) PrefsManager::SaveOSTVolume(db);
}

void GameManager::OnAppAway(bool away) {
    // Leaving the game pauses it where a pause is allowed; coming back leaves the menu down.
    if (!away || paused()) return;
    TogglePauseMenu();
    _pauseWhenUp = !paused() && !InFlowState("GameOver") && !_showContinue;
}

}  // namespace game
