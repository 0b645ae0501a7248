/*
 * Registers the title scene and its options tile template, and builds both. RegisterTitleScene
 * stores the two builders under their keys, and BuildTitleScene then creates the room, light,
 * doors, sign, hint, audio player, tile and options button as separate objects. The builders hand
 * back what the sliding door's PortaScript must drive, so the script is attached last and wired to
 * the light, the two animators and the audio player. A click on the options button goes to that
 * same script. Positions and drawing orders come from ScreensLayout.h, while the tile's inner
 * layout is kept in the constants below.
 */
#include "content/TitleScene.h"

#include <memory>

#include "content/Build.h"
#include "content/FrontendContent.h"
#include "content/ScreensLayout.h"
#include "engine/anim/Animator.h"
#include "engine/assets/Prefabs.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/SceneManager.h"
#include "engine/render/CameraRig.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/AnimatorNames.h"
#include "game/core/EventManager.h"
#include "game/core/Templates.h"
#include "game/frontend/AudioPlayer.h"
#include "game/frontend/MainMenuOptions.h"
#include "game/frontend/OptionsMenuView.h"
#include "game/frontend/PortaScript.h"
#include "game/input/TouchController.h"
#include "game/persistence/PrefsManager.h"
#include "game/services/AdShowScript.h"

namespace content {

using eng::AnimProperty;
using eng::Interpolation;
using eng::Vec2;
using View = game::OptionsMenuView;

namespace {

// The options tile, reference pixels from the board's centre.
constexpr float kTileScale = 0.95f;
// Extra height that keeps the raised tile clear of the screen's top edge.
constexpr float kTileHiddenGap = 40.0f;
constexpr float kOptionSize = 190.0f;
constexpr float kSocialSize = 120.0f;
// Columns stand at -290, 0 and 290. Buttons 190 wide leave 100 pixels between them, and captions
// 250 wide leave 40.
constexpr float kColumn = 290.0f;
constexpr float kRow1 = 250.0f;
// Row 1's captions run from 135 down to 39 (250 - 95 - 20, then 96 high), and this row's buttons
// start at -5. Moving either row, or raising the button size or the caption gap, eats into those
// 44 pixels.
constexpr float kRow2 = -100.0f;
constexpr float kSocialRow = -450.0f;
// With 120-pixel buttons this leaves 30 between neighbours; the three centres fall at 40, 190 and
// 340.
constexpr float kSocialSpacing = 150.0f;
constexpr float kSocialX = 40.0f;  // the first of the three pages' buttons
// The button ends at -260, its caption runs from -250 to -30, and the first page button begins at
// -20. There are 10 pixels to spare, so a wider caption box needs this or kSocialX moved too.
constexpr float kMotionX = -320.0f;
constexpr Vec2 kMotionCaptionBox{220.0f, 110.0f};
// Narrower than the columns' spacing, so two captions never touch in any language.
constexpr Vec2 kCaptionBox{250.0f, 96.0f};
constexpr float kCaptionGap = 20.0f;  // between a button and its caption

constexpr Vec2 kMiddle{0.5f, 0.5f};
constexpr Vec2 kTopCentre{0.5f, 1.0f};
constexpr Vec2 kBottomRight{1.0f, 0.0f};
constexpr float kArtHalfWidth = 540.0f;  // half the reference screen: the art's own width

// Warm lamp light from inside, stronger at the floor.
const eng::Color kLightTop = eng::Color::Hex("#fff3c4");
const eng::Color kLightBottom = eng::Color::Hex("#ffd98a");
constexpr float kLightAlpha = 0.92f;

// The anchor is a fraction of the parent's rectangle and the pivot a fraction of the child's own;
// pos is the offset between those two points, with y pointing up. UiChild has to supply the
// RectTransform, as it is used here without a check.
eng::GameObject* UiAt(eng::GameObject* parent, const char* name, Vec2 anchor, Vec2 pivot, Vec2 pos,
                      Vec2 size) {
    eng::GameObject* g = UiChild(parent, name);
    g->GetComponent<eng::RectTransform>()->Place(anchor, pivot, pos, size);
    return g;
}

// Takes the sprite's bare name and puts the menu buttons' folder in front of it. The button gets a
// square box, and preserveAspect keeps art of another shape from being stretched to fill it.
eng::Button* OptionButton(eng::GameObject* board, const char* name, const char* sprite, Vec2 at, float size) {
    eng::GameObject* g = UiAt(board, name, kMiddle, kMiddle, at, {size, size});
    auto* b = g->AddComponent<eng::Button>();
    b->sprite = eng::Sprites::Load(std::string(kMenuButtons) + sprite);
    b->preserveAspect = true;
    return b;
}

// A button with its caption as its first child.
eng::Button* CaptionedButton(eng::GameObject* board, View& view, View::Slot slot, const char* name,
                             const char* sprite, Vec2 at, float size = kOptionSize) {
    eng::Button* b = OptionButton(board, name, sprite, at, size);
    eng::GameObject* label =
        UiAt(b->gameObject(), "Caption", {0.5f, 0.0f}, {0.5f, 1.0f}, {0.0f, -kCaptionGap}, kCaptionBox);
    auto* t = label->AddComponent<eng::Text>();
    t->fontSize = eng::Text::kCaptionSize;
    t->color = eng::Color::Hex("#fbf6ec");
    t->outlineWidth = 5.0f;
    t->outlineColor = eng::Color::Hex("#3b2314");
    t->shrinkToFit = true;
    t->wrap = true;  // a long caption takes two lines rather than reaching its neighbour
    // The slot, not the order of the calls, ties a button and its caption to their setting, so
    // each slot must be used once: a second call would overwrite the first pair.
    view.buttons[slot] = b;
    view.captions[slot] = t;
    return b;
}

void BuildOptionsTileTemplate(eng::GameObject* root) {
    root->AddComponent<eng::Canvas>()->sortingOrder = ui::kMenuTileOrder;
    const eng::Sprite* boardSprite = eng::Sprites::Load("Sprites/Interface/OptionsTile");
    // Sprite units become reference pixels at 95% scale. If the sprite is missing, the fixed size
    // still gives the buttons a board to sit on and the hidden position a height.
    const Vec2 size =
        boardSprite ? boardSprite->size * (ui::kPixelsPerUnit * kTileScale) : Vec2{920.0f, 1300.0f};
    // The tile hangs by its top edge, so lifting it by its own height puts its bottom edge on the
    // screen's top, and the gap goes on top of that. With the fallback size this is 1300 + 40 =
    // 1340.
    const float hiddenY = size.y + kTileHiddenGap;
    eng::GameObject* board = UiAt(root, "Tile", kTopCentre, kTopCentre, {0.0f, hiddenY}, size);
    auto* img = board->AddComponent<eng::Image>();
    img->sprite = boardSprite;
    img->raycastTarget = true;  // a tap on the board reaches nothing below
    // Must exist before the buttons: CaptionedButton writes each one into the view as it is made.
    auto* view = root->AddComponent<View>();
    CaptionedButton(board, *view, View::kSfx, "SFX", "Audio_NotPressed", {-kColumn, kRow1});
    CaptionedButton(board, *view, View::kStats, "Stats", "Stats_NotPressed", {0.0f, kRow2});
    CaptionedButton(board, *view, View::kMusic, "Music", "BGM_NotPressed", {0.0f, kRow1});
    CaptionedButton(board, *view, View::kHowToPlay, "HowToPlay", "HowToPlay_NotPressed", {kColumn, kRow2});
    CaptionedButton(board, *view, View::kLanguage, "Language", "English_NotPressed", {-kColumn, kRow2});
    CaptionedButton(board, *view, View::kVibration, "Vibration", "Vibrate_NotPressed", {kColumn, kRow1});
    // Under the rule: the motion setting on the left, the maker's pages on the right.
    eng::Button* motion = CaptionedButton(board, *view, View::kMotion, "Motion", "Motion_NotPressed",
                                          {kMotionX, kSocialRow}, kSocialSize);
    // Its caption beside it: under it there is no room left on the board.
    motion->gameObject()->GetChild(0)->GetComponent<eng::RectTransform>()->Place(
        {1.0f, 0.5f}, {0.0f, 0.5f}, {kCaptionGap * 0.5f, 0.0f}, kMotionCaptionBox);
    // The words start right beside the button, whatever their length in the current language.
    view->captions[View::kMotion]->alignment = eng::TextAnchor::MiddleLeft;
    // The page buttons have no caption and no slot, so they go into the view's own fields.
    view->facebook =
        OptionButton(board, "Facebook", "Facebook_NotPressed", {kSocialX, kSocialRow}, kSocialSize);
    view->twitter = OptionButton(board, "Twitter", "Twitter_NotPressed",
                                 {kSocialX + kSocialSpacing, kSocialRow}, kSocialSize);
    view->instagram = OptionButton(board, "Instagram", "Instagram_NotPressed",
                                   {kSocialX + 2.0f * kSocialSpacing, kSocialRow}, kSocialSize);
    // The two heights are the tile's lowered and raised positions: 0 sets its top edge on the
    // screen's top, hiddenY is where the board was created above.
    AddMenuTileAnimator(root, 0.0f, hiddenY);
    auto* menu = root->AddComponent<game::MainMenuOptions>();
    menu->isMenu = true;
    menu->sfxMixer = eng::AudioMixer::Get(eng::AudioMixer::kEffects);
    menu->ostMixer = eng::AudioMixer::Get(eng::AudioMixer::kMusic);
}

// The sign hangs in front of the doors and bobs; while the options are down it waits above.
std::shared_ptr<const eng::AnimatorController> SignController() {
    // Built on the first call and shared from then on; it is const, so a change for one sign
    // cannot leak into another.
    static std::shared_ptr<const eng::AnimatorController> controller = [] {
        auto bob = Clip("SignBob", 2.4f, true);
        // A single key holds the sign in place for the whole loop; the bobbing is the scale
        // swelling to 1.06.
        bob->AddCurve("", AnimProperty::LocalPosition).Key(0.0f, title::kSign);
        AddScaleBreath(*bob, "", Vec2{1.0f, 1.0f}, Vec2{1.06f, 1.06f});
        // A short dip from 0.8 to 0.65 in the first 0.08 s winds the sign up before it shoots to
        // 7.2.
        auto rise = Clip("SignRise", 0.35f);
        rise->AddCurve("", AnimProperty::LocalPosition, Interpolation::EaseInOut)
            .Key(0.0f, title::kSign)
            .Key(0.08f, title::kSign + Vec2{0.0f, -0.15f})
            .Key(0.35f, Vec2{title::kSign.x, title::kSignRaisedY});
        auto up = Clip("SignUp", 0.1f);
        up->AddCurve("", AnimProperty::LocalPosition).Key(0.0f, Vec2{title::kSign.x, title::kSignRaisedY});
        // EaseOutBack carries the sign a little below its resting place before it settles there.
        auto drop = Clip("SignDrop", 0.45f);
        drop->AddCurve("", AnimProperty::LocalPosition, Interpolation::EaseOutBack)
            .Key(0.0f, Vec2{title::kSign.x, title::kSignRaisedY})
            .Key(0.45f, title::kSign);
        auto c = std::make_shared<eng::AnimatorController>("BarSign");
        c->AddBool(game::params::Up);
        c->AddState(game::states::Hanging, bob);
        c->AddState(game::states::Rising, rise);
        c->AddState(game::states::Up, up);
        c->AddState(game::states::Dropping, drop);
        // The bool alone steers the sign. Rising and Dropping each have two ways out: the end of
        // the clip leads to the resting state, and a flipped bool turns the sign round without
        // waiting for that end.
        c->AddTransition(game::states::Hanging, game::states::Rising).WhenBool(game::params::Up, true);
        c->AddTransition(game::states::Rising, game::states::Up).WithExitTime(1.0f);
        c->AddTransition(game::states::Up, game::states::Dropping).WhenBool(game::params::Up, false);
        c->AddTransition(game::states::Rising, game::states::Dropping).WhenBool(game::params::Up, false);
        c->AddTransition(game::states::Dropping, game::states::Rising).WhenBool(game::params::Up, true);
        // The drop ends on kSign, where the bob holds the sign, so the change of state shows no
        // jump.
        c->AddTransition(game::states::Dropping, game::states::Hanging).WithExitTime(1.0f);
        return c;
    }();
    return controller;
}

// The Animator sits on the child that carries the sprite, which is why the clips' curves use the
// empty path. It is returned so the door's script can raise and lower the sign.
eng::Animator* BuildSign() {
    eng::GameObject* sign = Child(eng::CreateGameObject("BarSign"), "Sign", title::kSign);
    AddSprite(sign, "Sprites/Title/Emblem", title::kSignOrder);
    auto* a = sign->AddComponent<eng::Animator>();
    // Keeps the sign moving even when game time is slowed or stopped.
    a->updateMode = eng::AnimatorUpdateMode::UnscaledTime;
    a->SetController(SignController());
    return a;
}

// A finger slides along the door to the left: the one gesture the title needs.
void BuildHint() {
    eng::GameObject* finger = Child(eng::CreateGameObject("Hint"), "Finger", title::kHintFrom);
    AddSprite(finger, "Sprites/Interface/Finger", title::kHint);
    // The finger waits 0.25 s, reaches the left end at 1.05 s and stays there until the loop
    // restarts.
    auto slide = Clip("HintSlide", 1.6f, true);
    slide->AddCurve("", AnimProperty::LocalPosition, Interpolation::EaseInOut)
        .Key(0.0f, title::kHintFrom)
        .Key(0.25f, title::kHintFrom)
        .Key(1.05f, title::kHintTo)
        .Key(1.6f, title::kHintTo);
    // Fully faded from 1.5 s, so the leap back to the start at 1.6 s is not seen. Keep the fade's
    // end ahead of the clip's end if the timing changes.
    slide->AddCurve("", AnimProperty::Alpha)
        .Key(0.0f, 0.0f)
        .Key(0.2f, 1.0f)
        .Key(1.2f, 1.0f)
        .Key(1.5f, 0.0f)
        .Key(1.6f, 0.0f);
    auto c = std::make_shared<eng::AnimatorController>("Hint");
    c->AddState(game::states::Slide, slide);
    auto* a = finger->AddComponent<eng::Animator>();
    a->SetController(c);
    a->updateMode = eng::AnimatorUpdateMode::UnscaledTime;
}

eng::LineRenderer* BuildLight() {
    eng::GameObject* g = eng::CreateGameObject("LightRay");
    auto* line = g->AddComponent<eng::LineRenderer>();
    line->useWorldSpace = false;
    line->sortingOrder = title::kLight;
    // The line's start takes the floor colour and its end the top colour, so its points have to
    // run from the bottom up.
    line->startColor = kLightBottom;
    line->endColor = kLightTop;
    line->color = {1.0f, 1.0f, 1.0f, kLightAlpha};
    // Starts at the narrowest ray, using PortaScript's own constant so that builder and script
    // agree on the minimum.
    line->startWidth = line->endWidth = game::PortaScript::kRayMinWidth;
    return line;
}

eng::Button* BuildOptionsButton() {
    eng::GameObject* root = eng::CreateGameObject("OptionsButton");
    root->AddComponent<eng::Canvas>()->sortingOrder = title::kOptionsButtonCanvas;
    // On the art's bottom right corner: the canvas is at least as wide as the 9:16 art, and a
    // landscape window shows wood beyond it, where the gear would float.
    eng::GameObject* g = UiAt(root, "Button", {0.5f, 0.0f}, kBottomRight,
                              title::kOptionsButtonMargin + Vec2{kArtHalfWidth, 0.0f},
                              {title::kOptionsButtonSize, title::kOptionsButtonSize});
    // With the margin added to half the art's width, the button spans x 290 to 500 from the centre
    // and y 60 to 270 from the bottom edge.
    auto* b = g->AddComponent<eng::Button>();
    b->sprite = eng::Sprites::Load(std::string(kMenuButtons) + "Options_NotPressed");
    b->pressedSprite = eng::Sprites::Load(std::string(kMenuButtons) + "Options_Pressed");
    b->preserveAspect = true;
    return b;
}

}  // namespace

// Has to run before the scene or the tile is asked for, since both are found by the keys stored
// here.
void RegisterTitleScene() {
    eng::Prefabs::Register(game::templates::kOptionsTile, BuildOptionsTileTemplate);
    eng::SceneManager::RegisterScene("TestConcurrentAnimations", BuildTitleScene);
}

// May yield null as far as callers are concerned; BuildTitleScene checks before it reads the
// Animator.
eng::GameObject* BuildOptionsTile() {
    return eng::Prefabs::Instantiate(game::templates::kOptionsTile);
}

void BuildTitleScene() {
    // The process-wide objects first: every component below may subscribe as it wakes.
    CreateSceneHosts();
    eng::CreateGameObject("Main Camera")->AddComponent<eng::CameraRig>();
    eng::CreateGameObject("TouchController")->AddComponent<game::TouchController>();

    // Drawing order, back to front: room -10, light -5, both doors 5, curtain 8, sign 9, finger
    // 12.
    AddSprite(eng::CreateGameObject("Room"), "Sprites/Scene/Background", title::kRoom);
    eng::LineRenderer* light = BuildLight();
    AddSprite(Child(eng::CreateGameObject("FixedDoor"), "Door", title::kFixedDoor), "Sprites/Title/DoorRight",
              title::kDoors);
    // Unlike the fixed door, this one is a root object with its sprite, box and script together,
    // so moving its transform takes the touch area along. Centred at -1.425 and 2.85 wide, it ends
    // at x = 0, where the fixed door begins, and the pair covers the light.
    eng::GameObject* door = eng::CreateGameObject("Door");
    door->transform().SetPosition(title::kDoorRest);
    AddSprite(door, "Sprites/Title/DoorLeft", title::kDoors);
    AddBox(door, {0.0f, 0.0f}, title::kDoorSize);
    AddSprite(Child(eng::CreateGameObject("Noren"), "Curtain", title::kNoren), "Sprites/Title/Noren",
              title::kNorenOrder);
    eng::Animator* sign = BuildSign();
    BuildHint();
    eng::GameObject* audio = BuildAudioPlayer();
    eng::GameObject* tile = BuildOptionsTile();
    eng::Button* options = BuildOptionsButton();

    // The fields below are filled after AddComponent returns, so code that runs while the
    // component is being added cannot count on them.
    auto* porta = door->AddComponent<game::PortaScript>();
    porta->_lightSource = light;
    porta->optionsMenu = tile ? tile->GetComponent<eng::Animator>() : nullptr;
    porta->barSign = sign;
    porta->audioPlayer = audio ? audio->GetComponent<game::AudioPlayer>() : nullptr;
    // The handler keeps a plain pointer to the script, so the button must not deliver clicks once
    // the door is destroyed.
    options->AddClickHandler([porta] { porta->ToggleOptionsMenu(); });
}

}  // namespace content
