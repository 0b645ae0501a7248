/*
 * Gives a scene its sound through two sources: bus events trigger short effects on one, and direct
 * calls choose the music on the other. Clips are loaded once, by Awake or by the first music call,
 * whichever comes sooner. The game's music is a chain: the opening track plays once while a
 * routine waits for it to end, then the looping main track takes over. That routine's id is the
 * shared state to watch, since the calls that change or stop the music must cancel it first.
 */
#include "game/frontend/AudioPlayer.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/core/EventManager.h"
#include "game/dishes/Paffe.h"
#include "game/dishes/Sushi.h"

namespace game {

void AudioPlayer::LoadClips() {
    // Several entry points call this, so the flag makes repeats free. It is set before the loads,
    // so a clip that fails to load is not tried again.
    if (_clipsLoaded) return;
    _clipsLoaded = true;
    placeSushi = eng::AudioClip::Load("SFX/Place_Sushi");
    buttonPressed = eng::AudioClip::Load("SFX/Press_buttons");
    drink = eng::AudioClip::Load("SFX/Drink");
    piattone = eng::AudioClip::Load("SFX/Piattone");
    eatSushi = eng::AudioClip::Load("SFX/EatSushi");
    introOST = eng::AudioClip::Load("OST/Intro");
    mainOST = eng::AudioClip::Load("OST/Main");
    titleOST = eng::AudioClip::Load("OST/Title");
    swipeSushi = eng::AudioClip::Load("SFX/SwipeSushi");
    airSpawn = eng::AudioClip::Load("SFX/LanciSushi");
    paffeTapped = eng::AudioClip::Load("SFX/PowUpLanciapiatti");
    deadlyFugu = eng::AudioClip::Load("SFX/Teschio");
    doorOpen = eng::AudioClip::Load("SFX/ApriPorta");
    deathOST = eng::AudioClip::Load("OST/GameOverTheme");
    hakaGround = eng::AudioClip::Load("SFX/HakaGround");
    tutorialOST = eng::AudioClip::Load("OST/Tutorial");
    levelUp = eng::AudioClip::Load("SFX/LevelUp");
    eatWasabi = eng::AudioClip::Load("SFX/EatWasabi");
    stackFull = eng::AudioClip::Load("SFX/StackFull");
    teaReady = eng::AudioClip::Load("SFX/TeaReady");
    frenzy = eng::AudioClip::Load("SFX/Frenzy");
    billShown = eng::AudioClip::Load("SFX/Bill");
    lowHunger = eng::AudioClip::Load("SFX/LowHunger");
    fuguDeath = eng::AudioClip::Load("SFX/FuguDeath");
}

void AudioPlayer::Subscribe() {
    EventManager::StartListening(events::SushiTapped, Listener::Of<&AudioPlayer::OnSushiTapped>(this));
    EventManager::StartListening(events::SushiSpawned, Listener::Of<&AudioPlayer::OnSushiSpawn>(this));
    EventManager::StartListening(events::WoodenTableSpawned, Listener::Of<&AudioPlayer::OnTableSpawn>(this));
    EventManager::StartListening(events::TeaDrank, Listener::Of<&AudioPlayer::OnTeaDrink>(this));
    EventManager::StartListening(events::SushiSwiped, Listener::Of<&AudioPlayer::OnSushiSwiped>(this));
    EventManager::StartListening(events::PaffeTapped, Listener::Of<&AudioPlayer::OnPaffeTapped>(this));
    EventManager::StartListening(events::LevelIncremented, Listener::Of<&AudioPlayer::OnLevelUp>(this));
    // Raised by the title screen's door when it is swiped open.
    EventManager::StartListening(events::DoorOpen, Listener::Of<&AudioPlayer::OnDoorOpen>(this));
    ListenForButtons();
    EventManager::StartListening(events::StackFull, Listener::Of<&AudioPlayer::OnStackFull>(this));
    EventManager::StartListening(events::DrinkTea, Listener::Of<&AudioPlayer::OnDrinkTea>(this));
    EventManager::StartListening(events::FrenzyMode, Listener::Of<&AudioPlayer::OnFrenzyMode>(this));
    EventManager::StartListening(events::HungerLow, Listener::Of<&AudioPlayer::OnHungerLow>(this));
    EventManager::StartListening(events::LivesExhausted, Listener::Of<&AudioPlayer::OnLivesExhausted>(this));
    EventManager::StartListening(events::DialogPressed, Listener::Of<&AudioPlayer::OnDialogPressed>(this));
    EventManager::StartListening(events::GameOver, Listener::Of<&AudioPlayer::OnGameOver>(this));
    // Set only here, so Start can tell whether Awake found the bus.
    _subscribed = true;
}

void AudioPlayer::ListenForButtons() {
    EventManager::StartListening(events::ButtonPressed, Listener::Of<&AudioPlayer::OnButtonPressed>(this));
}

void AudioPlayer::Awake() {
    LoadClips();
    if (EventManager::Instance) {
        Subscribe();
    } else {
        // A scene that builds the bus after the player: better late than deaf.
        eng::Log::Warning("AudioPlayer created before the event bus; subscribing at start");
    }
}

void AudioPlayer::Start() {
    // The second chance when the bus was missing in Awake; the flag keeps the handlers from being
    // registered twice.
    if (!_subscribed) Subscribe();
}

void AudioPlayer::PlayEffect(eng::AudioClip* clip, float volumeScale) {
    if (eng::AudioSource* s = effects.Get()) s->PlayOneShot(clip, volumeScale);
}

void AudioPlayer::PlayMusic(eng::AudioClip* clip, bool loop) {
    eng::AudioSource* s = ost.Get();
    if (!s) return;
    s->clip = clip;
    s->loop = loop;
    s->volume = kMusicVolume;
    s->Play();
}

// A null sushi counts as an ordinary bite.
void AudioPlayer::OnSushiTapped(Sushi* sushi) {
    // Wasabi stings: it sounds as it feels, not like a good bite.
    if (sushi && sushi->hasWasabi)
        PlayEffect(eatWasabi, kWasabiVolume);
    else
        PlayEffect(eatSushi, kEatVolume);
}

void AudioPlayer::OnSushiSpawn(Sushi* sushi) {
    if (!sushi) return;
    // The spot is tested before the dish: belt arrivals are silent and airborne ones get the
    // airSpawn sound, even when deadly.
    if (sushi->servingSpot == ServingSpot::ConveyorBelt) return;
    if (sushi->servingSpot == ServingSpot::Air) {
        PlayEffect(airSpawn, kAirSpawnVolume);
    } else if (sushi->isDeadly) {
        PlayEffect(deadlyFugu, kDeadlyFuguVolume);
    } else {
        PlayEffect(placeSushi, kPlaceVolume);
    }
}

void AudioPlayer::OnTableSpawn() {
    PlayEffect(piattone, kTableVolume);
}
void AudioPlayer::OnTeaDrink() {
    PlayEffect(drink, kDrinkVolume);
}
void AudioPlayer::OnSushiSwiped(Sushi*) {
    PlayEffect(swipeSushi, kSwipeVolume);
}
void AudioPlayer::OnPaffeTapped(Paffe*) {
    PlayEffect(paffeTapped, kPaffeVolume);
}
void AudioPlayer::OnLevelUp() {
    PlayEffect(levelUp, kLevelUpVolume);
}
void AudioPlayer::OnDoorOpen() {
    PlayEffect(doorOpen, kDoorVolume);
}
void AudioPlayer::OnButtonPressed() {
    PlayEffect(buttonPressed, kButtonVolume);
}
void AudioPlayer::OnDialogPressed() {
    PlayEffect(buttonPressed, kButtonVolume);
}

void AudioPlayer::OnStackFull() {
    PlayEffect(stackFull, kStackFullVolume);
}
// DrinkTea plays the ready sound, while the sound of drinking belongs to TeaDrank, handled by
// OnTeaDrink.
void AudioPlayer::OnDrinkTea() {
    PlayTeaReady();
}
void AudioPlayer::PlayTeaReady() {
    PlayEffect(teaReady, kTeaReadyVolume);
}
void AudioPlayer::OnFrenzyMode() {
    PlayEffect(frenzy, kFrenzyVolume);
}
void AudioPlayer::OnHungerLow() {
    PlayEffect(lowHunger, kLowHungerVolume);
}
void AudioPlayer::OnLivesExhausted() {
    PlayEffect(fuguDeath, kFuguDeathVolume);
}
void AudioPlayer::PlayBill() {
    PlayEffect(billShown, kBillVolume);
}

void AudioPlayer::OnGameOver() {
    // The bill is quiet: a stopped opening track must not hand over to the main one.
    CancelSwitch();
    if (eng::AudioSource* s = ost.Get()) s->Stop();
}

void AudioPlayer::PlayIntro() {
    LoadClips();  // a scene may start its music while it is built, before Awake
    // A switch left waiting watches this same source, so it would start the main track once the
    // title music stopped.
    CancelSwitch();
    PlayMusic(titleOST, true);
}

bool AudioPlayer::Playing(const eng::AudioClip* clip) const {
    const eng::AudioSource* s = ost.Get();
    // A null clip never matches, or a clip that failed to load would equal a source with no clip
    // set. The pause flag counts as playing because a paused source reports that it is not.
    return clip && s && s->clip == clip && (s->isPlaying() || paused);
}

void AudioPlayer::PlayGameOST() {
    LoadClips();
    // Started with the scene already: the opening track goes on, or has handed over.
    if (Playing(introOST) || Playing(mainOST) || switchPending()) return;
    // Reached only with no switch running, so this merely clears an old id.
    CancelSwitch();
    // Not looped, since the routine waits for the source to fall silent, and started before the
    // routine, which would otherwise find silence and switch at once.
    PlayMusic(introOST, false);
    _switch = gameObject()->StartRoutine(changeToMainOST());
}

void AudioPlayer::PlayTutorialOST() {
    LoadClips();
    // Asking again while the track plays or is held by the pause leaves it undisturbed.
    if (Playing(tutorialOST)) return;
    CancelSwitch();
    PlayMusic(tutorialOST, true);
}

void AudioPlayer::PlayDeathOST() {
    LoadClips();
    CancelSwitch();
    PlayMusic(deathOST, true);
}

void AudioPlayer::PlayHakaGround() {
    PlayEffect(hakaGround, kHakaGroundVolume);
}

eng::Routine AudioPlayer::changeToMainOST() {
    // A paused source does not play either: the flag tells "held" from "ended".
    co_await eng::WaitUntil([this] {
        const eng::AudioSource* s = ost.Get();
        // A missing source also ends the wait; PlayMusic then returns without doing anything.
        return (!s || !s->isPlaying()) && !paused;
    });
    // Cleared before the main track starts, so a later CancelSwitch does not try to stop this
    // finished routine.
    _switch = 0;
    PlayMusic(mainOST, true);
}

// Covers the moment when the opening track has ended but the routine has not yet run, and neither
// track is playing. The id alone is not enough, as it can outlive a routine that was ended
// elsewhere.
bool AudioPlayer::switchPending() const {
    return _switch != 0 && eng::World::Get().routines().IsRunning(_switch);
}

void AudioPlayer::CancelSwitch() {
    // 0 stands for no switch, so calling this with none waiting does nothing.
    if (_switch == 0) return;
    gameObject()->StopRoutine(_switch);
    _switch = 0;
}

}  // namespace game
