/*
 * Moves a slider's value down with real time and up or down with taps and swipes, and signals when
 * it is low or empty. Start subscribes the handlers; the mode events then decide whether Update
 * drains the bar. Frenzy borrows the same slider, so the running value, maximum and factor wait in
 * the saved fields until normal or tutorial mode restores them. An open menu holds the drain
 * through a second flag, which mode changes write to meanwhile.
 */
#include "game/gamestate/HungerBar.h"

#include <string>

#include "engine/anim/Animator.h"
#include "engine/assets/Prefabs.h"
#include "engine/core/Time.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "game/core/EventManager.h"
#include "game/core/Templates.h"
#include "game/dishes/Sushi.h"

namespace game {

namespace {
// The fill's two looks: a calm one for hunger, a pulsing golden one for the frenzy timer.
const std::string kCalmSprite = "Sprites/Interface/HungerBar/BarraTempo";
const std::string kFrenzySprite = "Sprites/Interface/HungerBar/BarraTempoFrenzy";
}  // namespace

// With no slider bound, reads give 0 and writes are dropped.
float HungerBar::value() const {
    return _bar ? _bar->value() : 0.0f;
}
float HungerBar::maxValue() const {
    return _bar ? _bar->maxValue() : 0.0f;
}
void HungerBar::SetValue(float v) {
    if (_bar) _bar->SetValue(v);
}
void HungerBar::SetMaxValue(float v) {
    if (_bar) _bar->SetMaxValue(v);
}

void HungerBar::Start() {
    _isZero = false;
    SetValue(maxValue() * 0.5f);
    // The bar stands still until a mode event starts it. The first OnNormalMode restores the saved
    // fields, so they must hold real values by then; left at 0 they would empty the bar.
    _decreaseTime = false;
    _savedMaxValue = maxValue();
    _savedValue = maxValue() * 0.5f;
    _savedFactor = _timeMultiplicativeFactor;
    EventManager::StartListening(events::FrenzyMode, Listener::Of<&HungerBar::OnFrenzyMode>(this));
    EventManager::StartListening(events::NormalMode, Listener::Of<&HungerBar::OnNormalMode>(this));
    EventManager::StartListening(events::SushiTapped, Listener::Of<&HungerBar::OnSushiTapped>(this));
    EventManager::StartListening(events::SushiSwiped, Listener::Of<&HungerBar::OnSushiSwiped>(this));
    EventManager::StartListening(events::FlyingSushiMode, Listener::Of<&HungerBar::OnFlyingSushiMode>(this));
    EventManager::StartListening(events::LevelIncremented,
                                 Listener::Of<&HungerBar::OnLevelIncremented>(this));
    EventManager::StartListening(events::OptionsUp, Listener::Of<&HungerBar::OnOptionsUp>(this));
    EventManager::StartListening(events::OptionsDown, Listener::Of<&HungerBar::OnOptionsDown>(this));
    EventManager::StartListening(events::GameOver, Listener::Of<&HungerBar::OnGameOver>(this));
    EventManager::StartListening(events::TutorialMode, Listener::Of<&HungerBar::OnTutorialMode>(this));
    EventManager::StartListening(events::Resume, Listener::Of<&HungerBar::OnResume>(this));
    EventManager::StartListening(events::ContinueMenu, Listener::Of<&HungerBar::OnContinueMenu>(this));
    timeRunningOut = eng::Prefabs::Instantiate(templates::kTimeRunningOut);
    ShowWarning(false);
    // Loaded with the bar, so the first frenzy reads no file.
    eng::Sprites::Load(kFrenzySprite);
}

void HungerBar::ShowWarning(bool show) {
    // Update calls this every frame, so SetActive runs only when the state really changes.
    if (eng::GameObject* w = timeRunningOut.Get(); w && w->activeSelf() != show) w->SetActive(show);
}

// Heard while the bar drains low: once as it gets there, then once a beat.
void HungerBar::BeatWarning(bool low) {
    if (!low || _isZero) {
        _warningClock = -1.0f;
        return;
    }
    // A clock at -1 skips both tests and beats at once; from 0 it counts up to kWarningBeat before
    // the next beat.
    if (_warningClock >= 0.0f) _warningClock += eng::Time::unscaledDeltaTime;
    if (_warningClock >= 0.0f && _warningClock < kWarningBeat) return;
    _warningClock = 0.0f;
    EventManager::TriggerEvent(events::HungerLow);
}

void HungerBar::Update() {
    if (gameOver) return;
    // Unscaled time keeps the drain independent of the time scale, so a menu has to stop it
    // through _decreaseTime. From a factor of 1.0, two level-ups make it 1.4 units a second.
    if (_decreaseTime) SetValue(value() - eng::Time::unscaledDeltaTime * _timeMultiplicativeFactor);
    // With a maximum of 10, low means 2 or less.
    const bool low = value() <= (maxValue() * kWarningPercent) / 100.0f && !isFrenzy;
    ShowWarning(low);
    BeatWarning(low && _decreaseTime);
    // _isZero is a latch: an empty bar is announced here once, until a mode change or a resume
    // clears it.
    if (value() <= 0.0f && !_isZero) {
        EventManager::TriggerEvent(events::BarExpired);
        _isZero = true;
    }
}

void HungerBar::SetDraining(bool drain) {
    if (_menuDown)
        _drainAfterMenu = drain;
    else
        _decreaseTime = drain;
}

// A menu puts the drain back as it found it. "OptionsUp" also comes without a "OptionsDown" (the
// pause tile says it again at the end of its raising, the continue offer when it goes up): only
// the first one after a "OptionsDown" counts.
void HungerBar::OnOptionsDown() {
    if (_menuDown) return;
    _drainAfterMenu = _decreaseTime;
    _decreaseTime = false;
    _menuDown = true;
}

void HungerBar::OnOptionsUp() {
    if (!_menuDown) return;
    _menuDown = false;
    _decreaseTime = _drainAfterMenu;
}

void HungerBar::OnSushiTapped(Sushi* s) {
    if (!s || isFrenzy || s->servingSpot == ServingSpot::Table) return;
    if (s->hasWasabi) {
        SetValue(value() + _tapPenalty);
    } else if (!s->isDeadly) {
        // A hosomaki without wasabi feeds the bar only on its third tap.
        if (s->isHosomaki && s->tapCounter != 3) return;
        SetValue(value() + _tapReward);
    }
    if (value() <= 0.0f) {
        EventManager::TriggerEvent(events::BarExpired);
        // Set here so that the next Update does not announce the same expiry again.
        _isZero = true;
    }
}

void HungerBar::OnSushiSwiped(Sushi* s) {
    if (!s || isFrenzy) return;
    // A swipe that empties the bar sends nothing itself; Update finds the zero and announces it.
    SetValue(value() + ((s->hasWasabi || s->isDeadly) ? _swipeReward : _swipePenalty));
}

void HungerBar::OnNormalMode() {
    isStarted = true;
    SetDraining(true);
    if (!wasAirMode) {
        // The maximum goes back before the value, or the slider would clamp the value to the
        // frenzy's shorter range. After air mode the bar simply goes on from where it stands.
        SetMaxValue(_savedMaxValue);
        SetValue(_savedValue);
        _timeMultiplicativeFactor = _savedFactor;
    }
    wasAirMode = false;
    NormalLook();
    _isZero = false;
    isFrenzy = false;
}

void HungerBar::OnFrenzyMode() {
    SetDraining(false);
    // Saved before the maximum shrinks to 4, since a value of 7 would otherwise be clamped and
    // lost.
    _savedValue = value();
    _savedMaxValue = maxValue();
    _savedFactor = _timeMultiplicativeFactor;
    SetMaxValue(frenzyModeDuration);
    SetValue(maxValue());
    FrenzyLook();
    _isZero = false;
    isFrenzy = true;
}

void HungerBar::OnFlyingSushiMode() {
    SetDraining(false);
    wasAirMode = true;
    isFrenzy = false;
}

void HungerBar::OnTutorialMode() {
    SetDraining(false);
    // Only a frenzy has replaced the bar's numbers; outside one the current value stays.
    if (isFrenzy) {
        SetMaxValue(_savedMaxValue);
        SetValue(_savedValue);
        _timeMultiplicativeFactor = _savedFactor;
    }
    NormalLook();
    isFrenzy = false;
}

void HungerBar::OnResume() {
    gameOver = false;
    SetValue(maxValue() * 0.5f);
    SetDraining(true);
    _isZero = false;
}

void HungerBar::Freeze() {
    // Update returns early from now on, so the warning has to be hidden here.
    gameOver = true;
    ShowWarning(false);
}

void HungerBar::NormalLook() {
    if (!_bar) return;
    if (eng::Image* fill = _bar->fill.Get()) {
        fill->sprite = eng::Sprites::Load(kCalmSprite);
        if (auto* a = fill->gameObject()->GetComponent<eng::Animator>()) a->SetEnabled(false);
        // No tint: the picture shows as drawn.
        fill->color = {1.0f, 1.0f, 1.0f, 1.0f};
    }
    if (eng::RectTransform* h = _bar->handle.Get()) h->gameObject()->SetActive(true);
}

void HungerBar::FrenzyLook() {
    if (!_bar) return;
    if (eng::Image* fill = _bar->fill.Get()) {
        fill->sprite = eng::Sprites::Load(kFrenzySprite);
        if (auto* a = fill->gameObject()->GetComponent<eng::Animator>()) a->SetEnabled(true);
    }
    if (eng::RectTransform* h = _bar->handle.Get()) h->gameObject()->SetActive(false);
}

}  // namespace game
