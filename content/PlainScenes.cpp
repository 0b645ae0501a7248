/*
 * Builds simple versions of the title and the death screen and registers them as scenes. Both
 * builders first set up the shared hosts, camera and touch input, then place sprites with looping
 * animations, start their music and finish with a tap area that names the next scene. The title
 * leads to the game and the death screen leads back to the title. Both also set the static drag
 * threshold of the TouchController, which would otherwise keep the value of the scene before.
 */
#include "content/PlainScenes.h"

#include "content/Build.h"
#include "content/FrontendContent.h"
#include "engine/anim/Animator.h"
#include "engine/core/SceneManager.h"
#include "engine/render/CameraRig.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/EventManager.h"
#include "game/frontend/AudioPlayer.h"
#include "game/frontend/TapToContinue.h"
#include "game/input/TouchController.h"
#include "game/persistence/PlayConsoleManager.h"
#include "game/persistence/PrefsManager.h"
#include "game/persistence/TextTable.h"
#include "game/services/AdShowScript.h"

namespace content {

using eng::AnimProperty;
using eng::Interpolation;
using eng::Vec2;

namespace {

// In force on the death screen; the title sets its own value of zero.
constexpr float kDeathDragThreshold = 0.4f;

// The whole screen is the tap target.
game::TapToContinue* AddTapArea(const char* target) {
    eng::GameObject* area = eng::CreateGameObject("TapArea");
    // Centred on the origin, this reaches from -6 to 6 across and from -10 to 10 up and down.
    AddBox(area, {0, 0}, {12.0f, 20.0f});
    auto* tap = area->AddComponent<game::TapToContinue>();
    tap->targetScene = target;
    // Returned so that the caller can adjust the fade. The title does so; the death screen keeps
    // the component's defaults.
    return tap;
}

// A caption near the bottom that breathes, in the player's language.
void AddPrompt(const char* textId, const char* colour) {
    eng::GameObject* root = eng::CreateGameObject("Prompt");
    root->AddComponent<eng::Canvas>()->sortingOrder = 10;
    root->AddComponent<eng::RectTransform>()->Stretch();
    eng::GameObject* label = Child(root, "Text");
    label->AddComponent<eng::RectTransform>()->Place({0.5f, 0.0f}, {0.0f, 330.0f}, {900.0f, 140.0f});
    auto* t = label->AddComponent<eng::Text>();
    // The table is read for this one caption and dropped on return. The language is thus settled
    // when the scene is built, and a later change does not reach a prompt already on screen.
    game::TextTable texts;
    texts.ParseDialogues("Text/UI_Text", "UI_ID");
    t->text = texts.Get(textId);
    t->fontSize = 64.0f;
    t->color = eng::Color::Hex(colour);
    t->outlineWidth = 6.0f;
    t->outlineColor = eng::Color::Hex("#3b2314");
    auto breathe = Clip("PromptBreathe", 1.4f, true);
    // Falls to 0.35 and not to 0, so the caption stays legible at its faintest.
    breathe->AddCurve("0", AnimProperty::Alpha, Interpolation::EaseInOut).Key(0.0f, 1.0f).Key(0.7f, 0.35f).Key(1.4f, 1.0f);
    auto c = std::make_shared<eng::AnimatorController>("Prompt");
    c->AddState("Breathe", breathe);
    auto* a = root->AddComponent<eng::Animator>();
    a->SetController(c);
    a->updateMode = eng::AnimatorUpdateMode::UnscaledTime;
}

// Called before anything else in both builders, so that events, preferences and services exist by
// the time scenery and audio are added.
void Common() {
    game::EventManager::CreateHost();
    eng::CreateGameObject("PrefsManager")->AddComponent<game::PrefsManager>();
    game::AdShowScript::CreateHost();
    game::PlayConsoleManager::CreateHost();
    eng::CreateGameObject("Main Camera")->AddComponent<eng::CameraRig>();
    eng::CreateGameObject("TouchController")->AddComponent<game::TouchController>();
}

void BuildTitle() {
    Common();
    game::TouchController::dragThreshold = 0.0f;
    AddSprite(eng::CreateGameObject("Room"), "Sprites/Scene/Background", layout::kBackground);
    // The offset lies on the child while the named parent stays at the origin. The two doors sit
    // at -1.425 and 1.425, half a door's width of 2.85 from the middle, so their edges meet at x =
    // 0.
    AddSprite(Child(eng::CreateGameObject("DoorLeft"), "Door", {-1.425f, 0.0f}), "Sprites/Title/DoorLeft", 5);
    AddSprite(Child(eng::CreateGameObject("DoorRight"), "Door", {1.425f, 0.0f}), "Sprites/Title/DoorRight", 5);
    AddSprite(Child(eng::CreateGameObject("Noren"), "Curtain", {0.0f, 3.9f}), "Sprites/Title/Noren", 8);
    eng::GameObject* emblem = Child(eng::CreateGameObject("Emblem"), "Mark", {0.0f, 0.8f});
    AddSprite(emblem, "Sprites/Title/Emblem", 9);
    auto bob = Clip("EmblemBob", 2.4f, true);
    bob->AddCurve("", AnimProperty::LocalScale, Interpolation::EaseInOut)
        .Key(0.0f, Vec2{1.0f, 1.0f})
        .Key(1.2f, Vec2{1.06f, 1.06f})
        .Key(2.4f, Vec2{1.0f, 1.0f});
    auto c = std::make_shared<eng::AnimatorController>("Emblem");
    c->AddState("Bob", bob);
    emblem->AddComponent<eng::Animator>()->SetController(c);
    // A finger taps the doors: no words needed to get in.
    eng::GameObject* finger = Child(eng::CreateGameObject("Hint"), "Finger", {0.25f, -2.9f});
    AddSprite(finger, "Sprites/Interface/Finger", 12);
    auto press = Clip("HintPress", 1.1f, true);
    // The keys are absolute local positions, not offsets, so the first and last must repeat the
    // place given to the finger above. Between 0.35 s and 0.55 s equal keys hold it pressed down,
    // slightly smaller.
    press->AddCurve("", AnimProperty::LocalPosition, Interpolation::EaseInOut)
        .Key(0.0f, Vec2{0.25f, -2.9f})
        .Key(0.35f, Vec2{0.2f, -3.15f})
        .Key(0.55f, Vec2{0.2f, -3.15f})
        .Key(1.1f, Vec2{0.25f, -2.9f});
    press->AddCurve("", AnimProperty::LocalScale, Interpolation::EaseInOut)
        .Key(0.0f, Vec2{1.0f, 1.0f})
        .Key(0.35f, Vec2{0.9f, 0.9f})
        .Key(0.55f, Vec2{0.9f, 0.9f})
        .Key(1.1f, Vec2{1.0f, 1.0f});
    auto hc = std::make_shared<eng::AnimatorController>("Hint");
    hc->AddState("Press", press);
    auto* ha = finger->AddComponent<eng::Animator>();
    ha->SetController(hc);
    ha->updateMode = eng::AnimatorUpdateMode::UnscaledTime;
    eng::GameObject* audio = BuildAudioPlayer();
    // Without a player, or without its component, the title simply opens without music.
    if (auto* ap = audio ? audio->GetComponent<game::AudioPlayer>() : nullptr) ap->PlayIntro();
    auto* tap = AddTapArea("SampleScene");
    // Overrides the defaults with a white fade, set here before the player can tap.
    tap->fadeColor = {1.0f, 1.0f, 1.0f, 1.0f};
    tap->speedFadeIn = 5.0f;
    tap->speedFadeOut = 1.0f;
}

void BuildDeath() {
    Common();
    game::TouchController::dragThreshold = kDeathDragThreshold;
    AddSprite(eng::CreateGameObject("Room"), "Sprites/Death/Background", layout::kBackground);
    eng::GameObject* ghost = Child(eng::CreateGameObject("Ghost"), "Fugu", {0.0f, 0.6f});
    AddSprite(ghost, "Sprites/Death/Ghost", 5);
    auto drift = Clip("GhostDrift", 3.0f, true);
    // Height and tilt share the same key times: the ghost leans to -6 degrees at its lowest point,
    // 0.6, and to 6 degrees at its highest, 0.95.
    drift->AddCurve("", AnimProperty::LocalPosition, Interpolation::EaseInOut)
        .Key(0.0f, Vec2{0.0f, 0.6f})
        .Key(1.5f, Vec2{0.0f, 0.95f})
        .Key(3.0f, Vec2{0.0f, 0.6f});
    drift->AddCurve("", AnimProperty::LocalRotation, Interpolation::EaseInOut).Key(0.0f, -6.0f).Key(1.5f, 6.0f).Key(3.0f, -6.0f);
    auto c = std::make_shared<eng::AnimatorController>("Ghost");
    c->AddState("Drift", drift);
    auto* a = ghost->AddComponent<eng::Animator>();
    a->SetController(c);
    a->updateMode = eng::AnimatorUpdateMode::UnscaledTime;
    AddPrompt("go_continue", "#f4ecd8");
    eng::GameObject* audio = BuildAudioPlayer();
    if (auto* ap = audio ? audio->GetComponent<game::AudioPlayer>() : nullptr) ap->PlayDeathOST();
    AddTapArea("TestConcurrentAnimations");
}

}  // namespace

// Stores the builders under their scene names without running them. The title's name is the one
// RegisterTitleScene uses as well, so the two registrations compete for it.
void RegisterPlainScenes() {
    eng::SceneManager::RegisterScene("TestConcurrentAnimations", BuildTitle);
    eng::SceneManager::RegisterScene("GameOver", BuildDeath);
}

}  // namespace content
