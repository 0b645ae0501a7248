/*
 * Runs the options tile that is lowered and raised: on the title screen it carries the settings
 * buttons, elsewhere only the movement matters. Awake hooks the animation messages, which drive
 * the background fader and keep isUp current. Start looks for an OptionsMenuView and, if there is
 * one, loads the texts, shows the stored settings and binds the buttons. Each toggle raises
 * ButtonPressed, stores the new setting and shows the matching sprite, since the buttons do not
 * follow the settings by themselves.
 */
#include "game/frontend/MainMenuOptions.h"

#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Prefabs.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/core/AnimatorNames.h"
#include "game/core/EventManager.h"
#include "game/core/Motion.h"
#include "game/core/Settings.h"
#include "game/core/Templates.h"
#include "game/frontend/OptionsMenuView.h"
#include "game/frontend/ParkedTemplates.h"
#include "game/frontend/PauseTileView.h"
#include "game/frontend/PortaScript.h"
#include "game/persistence/PlayConsoleManager.h"
#include "game/persistence/PrefsManager.h"

namespace game {

using eng::PlayerPrefs;
using View = OptionsMenuView;

namespace {
// Caption text ids by button; the statistics button's caption is the leaderboards'.
constexpr const char* kCaptionIds[View::kSlotCount] = {"tit_op_sfx",   "tit_op_stats",    "tit_op_music",
                                                       "tit_op_howto", "tit_op_language", "tit_op_vibration",
                                                       "tit_op_motion"};
}  // namespace

void MainMenuOptions::Awake() {
    // The two start messages only trigger the fader; the two end messages record the position and
    // tell the bus.
    OnMessage(messages::OnOptionsDownStart, [this](std::string_view) { OnOptionsDownStart(); });
    OnMessage(messages::OnOptionsUpStart, [this](std::string_view) { OnOptionsUpStart(); });
    OnMessage(messages::OnOptionsDown, [this](std::string_view) { OnOptionsDown(); });
    OnMessage(messages::OnOptionsUp, [this](std::string_view) { OnOptionsUp(); });
    // Made as the tile is, so the first lowering, which may begin in the frame the tile was
    // created, already dims it; a fader made later would dim on the raising instead.
    menuFader.Reset(ParkedTemplates::Take(templates::kMenuFader));
}

OptionsMenuView* MainMenuOptions::view() const {
    return gameObject()->GetComponent<OptionsMenuView>();
}

void MainMenuOptions::Start() {
    // Only the title's options tile carries option buttons; the pause tile and the continue
    // menu skip the texts and the settings.
    inGame = view() == nullptr;
    SetUpOptionButtons();
}

void MainMenuOptions::SetUpOptionButtons() {
    if (!sfxMixer) sfxMixer = eng::AudioMixer::Get(eng::AudioMixer::kEffects);
    if (!ostMixer) ostMixer = eng::AudioMixer::Get(eng::AudioMixer::kMusic);
    // The mixers are fetched for each tile, but what follows needs a view, which inGame says is
    // missing.
    if (inGame) return;
    uiText.ParseDialogues("Text/UI_Text", "UI_ID");
    if (ostMixer) ostMixer->SetFloat(eng::AudioMixer::kVolume, PrefsManager::volumeOST);
    if (sfxMixer) sfxMixer->SetFloat(eng::AudioMixer::kVolume, PrefsManager::volumeSFX);
    if (isMenu) {
        // 0 is the level ToggleMixer restores when unmuting; at 0 the button keeps the sprite it
        // came with.
        if (PrefsManager::volumeOST != 0.0f) ShowSprite(View::kMusic, "BGM_NotPressed_Disabled");
        if (PrefsManager::volumeSFX != 0.0f) ShowSprite(View::kSfx, "Audio_NotPressed_Disabled");
    }
    // On the first run nothing is stored: vibration starts on, and is written so that later reads
    // find 1.
    if (!settings::Has(settings::kVibration)) {
        ShowSprite(View::kVibration, "Vibrate_NotPressed");
        settings::Set(settings::kVibration, 1);
    } else {
        ShowSprite(View::kVibration, settings::Get(settings::kVibration) != 0
                                         ? "Vibrate_NotPressed"
                                         : "Vibrate_NotPressed_Disabled");
    }
    // The button stands for motion, not for its reduction, so reduced motion shows the disabled
    // sprite.
    ShowSprite(View::kMotion, motion::reduced ? "Motion_NotPressed_Disabled" : "Motion_NotPressed");
    languages.clear();
    for (size_t i = 0; i < std::size(TextTable::kLanguages); ++i)
        languages[TextTable::kLanguages[i]] = TextTable::kStems[i];
    // Needs the language map filled just above; without it every language would show as English.
    ShowLanguage();
    RefreshCaptions();
    LoadSocialLinks();
    BindButtons();
}

bool MainMenuOptions::ParseSocialLinks(const std::string& json) {
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an object
    // and fails the next test.
    const auto doc = nlohmann::json::parse(json, nullptr, false);
    if (!doc.is_object() || !doc.contains("social") || !doc["social"].is_object()) return false;
    const auto& social = doc["social"];
    const auto str = [&](const char* key) {
        return social.contains(key) && social[key].is_string() ? social[key].get<std::string>()
                                                               : std::string();
    };
    const std::string facebook = str("facebook"), twitter = str("twitter"), instagram = str("instagram");
    // All or nothing: the members are written only once the three links are present as non-empty
    // strings, so a file missing one leaves them as they were.
    if (facebook.empty() || twitter.empty() || instagram.empty()) return false;
    facebookLink = facebook;
    twitterLink = twitter;
    instagramLink = instagram;
    return true;
}

void MainMenuOptions::LoadSocialLinks() {
    std::string text;
    if (!eng::Assets::ReadText(kServicesAsset, text) || !ParseSocialLinks(text))
        eng::Log::Warning("no usable \"social\" links in %s; the pages' buttons open nothing",
                          kServicesAsset);
}

void MainMenuOptions::BindButtons() {
    // Needs a view: SetUpOptionButtons comes this far only when inGame is false, which Start sets
    // when it finds one.
    View* v = view();
    auto bind = [](eng::Button* b, auto handler) {
        if (b) b->AddClickHandler(handler);
    };
    bind(v->button(View::kSfx), [this] { ToggleSFXAudio(); });
    bind(v->button(View::kStats), [this] { showStats(); });
    bind(v->button(View::kMusic), [this] { ToggleOSTAudio(); });
    bind(v->button(View::kHowToPlay), [this] { OnHowToPlay(); });
    bind(v->button(View::kLanguage), [this] { changeLanguage(); });
    bind(v->button(View::kVibration), [this] { ToggleVibration(); });
    bind(v->button(View::kMotion), [this] { ToggleReducedMotion(); });
    bind(v->facebook.Get(), [this] { OnFacebook(); });
    bind(v->twitter.Get(), [this] { OnTwitter(); });
    bind(v->instagram.Get(), [this] { OnInstagram(); });
}

// Changes the resting sprite only; a tile without a view or without that button is left alone.
void MainMenuOptions::ShowSprite(size_t slot, const std::string& name) {
    View* v = view();
    eng::Button* b = v ? v->button(static_cast<View::Slot>(slot)) : nullptr;
    if (b) b->sprite = eng::Sprites::Load(kButtonSprites + name);
}

void MainMenuOptions::ShowLanguage() {
    // A code outside the six shows as English, as its texts do.
    auto it = languages.find(TextTable::CurrentLanguage());
    const std::string stem = it != languages.end() ? it->second : "English";
    View* v = view();
    eng::Button* b = v ? v->button(View::kLanguage) : nullptr;
    if (!b) return;
    // Both images change together, or a press would flash the former language: English_NotPressed
    // goes with English_Pressed.
    b->sprite = eng::Sprites::Load(kButtonSprites + stem + "_NotPressed");
    b->pressedSprite = eng::Sprites::Load(kButtonSprites + stem + "_Pressed");
}

void MainMenuOptions::RefreshCaptions() {
    View* v = view();
    if (!v) return;
    // The index is both the slot and the position in kCaptionIds, so that table must follow the
    // order of View::Slot.
    for (size_t i = 0; i < View::kSlotCount; ++i)
        if (eng::Text* t = v->caption(static_cast<View::Slot>(i))) t->text = uiText.Get(kCaptionIds[i]);
}

void MainMenuOptions::showStats() {
    EventManager::TriggerEvent(events::ButtonPressed);
    // The leaderboards open at once; the sign-in finishes when it finishes.
    if (PlayConsoleManager* cloud = PlayConsoleManager::Instance) cloud->SignIn();
    // Shown even when there is no manager to sign in with.
    PlayConsoleManager::ShowLeaderboards();
}

void MainMenuOptions::changeLanguage() {
    EventManager::TriggerEvent(events::ButtonPressed);
    // Stored first, since ShowLanguage looks the current language up again.
    settings::Set(settings::kLanguage, TextTable::NextLanguage(TextTable::StoredLanguage()));
    ShowLanguage();
    RefreshCaptions();
}

void MainMenuOptions::ToggleVibration() {
    EventManager::TriggerEvent(events::ButtonPressed);
    const int v = settings::Get(settings::kVibration);
    // v is the old value, so the sprite shows its opposite: 1 gives the disabled one and then
    // stores 0.
    ShowSprite(View::kVibration, v != 0 ? "Vibrate_NotPressed_Disabled" : "Vibrate_NotPressed");
    settings::Set(settings::kVibration, v == 0 ? 1 : 0);
}

void MainMenuOptions::ToggleReducedMotion() {
    EventManager::TriggerEvent(events::ButtonPressed);
    const bool reduced = !motion::reduced;
    PrefsManager::SetReducedMotion(reduced);
    ShowSprite(View::kMotion, reduced ? "Motion_NotPressed_Disabled" : "Motion_NotPressed");
}

float MainMenuOptions::ToggleMixer(eng::AudioMixer* mixer) {
    float x = 0.0f;
    if (!mixer) return x;
    mixer->GetFloat(eng::AudioMixer::kVolume, x);
    // Flips between two levels: a volume of 0 goes to kMutedDb, and kMutedDb goes to 0. Another
    // level is muted too and comes back as 0, not as it was. The caller gets the old level.
    mixer->SetFloat(eng::AudioMixer::kVolume, x != kMutedDb ? kMutedDb : 0.0f);
    return x;
}

void MainMenuOptions::ToggleAudio(eng::AudioMixer* mixer, size_t slot, const std::string& sprite,
                                  void (*save)(float)) {
    EventManager::TriggerEvent(events::ButtonPressed);
    const float x = ToggleMixer(mixer);
    // x is the level before the toggle, so not muted then means muted now.
    ShowSprite(slot, x != kMutedDb ? sprite + "_Disabled" : sprite);
    // The new level is read back from the mixer because that is what must be saved; x would store
    // the state just left.
    float now = 0.0f;
    if (mixer) mixer->GetFloat(eng::AudioMixer::kVolume, now);
    save(now);
}

void MainMenuOptions::ToggleSFXAudio() {
    ToggleAudio(sfxMixer, View::kSfx, "Audio_NotPressed", &PrefsManager::SaveSFXVolume);
}

void MainMenuOptions::ToggleOSTAudio() {
    ToggleAudio(ostMixer, View::kMusic, "BGM_NotPressed", &PrefsManager::SaveOSTVolume);
}

void MainMenuOptions::OnHowToPlay() {
    EventManager::TriggerEvent(events::ButtonPressed);
    // The next game starts with the chef's lessons again.
    settings::Delete(settings::kTutorialDone);
    // PrefsManager holds its own copy, so both are cleared before the game starts below; otherwise
    // the two would disagree about the lessons.
    PrefsManager::tutorialDone = 0;
    PlayerPrefs::Save();
    // And it starts now: the chef's lessons, as when the door opens.
    if (PortaScript* door = PortaScript::current) door->StartGame();
}

void MainMenuOptions::OpenLink(const std::string& url) {
    // Case matters and the match must be at the start: a link beginning with http: or HTTPS: is
    // refused.
    if (url.rfind("https://", 0) != 0) {
        eng::Log::Warning("not opening '%s': the social links must be https links", url.c_str());
        return;
    }
    eng::Application::OpenURL(url);
}

void MainMenuOptions::OnFacebook() {
    OpenLink(facebookLink);
}
void MainMenuOptions::OnTwitter() {
    OpenLink(twitterLink);
}
void MainMenuOptions::OnInstagram() {
    OpenLink(instagramLink);
}

void MainMenuOptions::FadeMenuFader() {
    eng::GameObject* f = menuFader.Get();
    if (!f) return;
    // One trigger serves lowering and raising, so the fader alternates: a missed trigger would
    // leave it dimming on the wrong move.
    if (auto* a = f->GetComponent<eng::Animator>()) a->SetTrigger(params::fade);
}

void MainMenuOptions::OnOptionsDownStart() {
    FadeMenuFader();
}

void MainMenuOptions::OnOptionsUpStart() {
    FadeMenuFader();
}

void MainMenuOptions::OnOptionsDown() {
    isUp = false;
    // Only tiles outside the menu announce the lowering, while OnOptionsUp announces the raising
    // for both kinds.
    if (!isMenu) EventManager::TriggerEvent(events::ContinueDown);
}

void MainMenuOptions::OnOptionsUp() {
    isUp = true;
    EventManager::TriggerEvent(events::OptionsUp);
}

}  // namespace game
