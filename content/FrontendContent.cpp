/*
 * Assembles the front-end objects in code, registers their builders as named templates and
 * instantiates some of them on request. A builder puts a canvas on a root, hangs images or buttons
 * under it and attaches an animator or game component; the audio player has sources instead of a
 * canvas. Animators find what they move by child name or child index, so the object tree and the
 * clips must change together. Controllers are built on first use, then kept in static storage and
 * shared. RegisterFrontendContent has to run before the Build functions, which look the templates
 * up by name.
 */
#include "content/FrontendContent.h"

#include <memory>
#include <string>
#include <vector>

#include "content/Build.h"
#include "engine/anim/Animator.h"
#include "engine/assets/Prefabs.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/core/AnimatorNames.h"
#include "game/core/Templates.h"
#include "game/frontend/AudioPlayer.h"
#include "game/frontend/MainMenuOptions.h"
#include "game/frontend/PauseTileView.h"
#include "game/frontend/SceneFadeTransition.h"

namespace content {

using eng::AnimProperty;
using eng::Interpolation;
using eng::Vec2;

namespace {

constexpr float kSceneFadeLength = 1.0f;  // at speed 1; callers set the speeds
constexpr float kMenuDimLength = 0.25f;
constexpr float kMenuDimAlpha = 0.55f;

// Tile motion: a quick drop with a little bounce on the cords, a short lift before it goes up.
constexpr float kDropTime = 0.3f;
// A key time on the clip's clock, not a duration: the tile lands at 0.3, peaks at 0.38 and settles
// at 0.46, so the rise and the fall of the bounce take 0.08 seconds each.
constexpr float kBounceTime = 0.38f;
constexpr float kLowerLength = 0.46f;
constexpr float kBounceHeight = 26.0f;
constexpr float kLiftTime = 0.08f;
constexpr float kLiftHeight = 22.0f;
constexpr float kRaiseLength = 0.34f;

// Pause tile layout, reference pixels from the tile's centre. A little under its authored size,
// so the pause button in the corner stays clear of it.
constexpr float kTileScale = 0.85f;
// Comes to about -55, which puts the resume button's centre near 70 and the row's near -230. With
// their sizes this leaves about 80 pixels between the resume button and the row, and 35 between
// neighbours in the row.
constexpr float kPanelCentreY = -0.34f * ui::kPixelsPerUnit * kTileScale;  // the wood panel sits low
constexpr float kResumeSize = 260.0f;
constexpr float kSmallButtonSize = 180.0f;
constexpr float kResumeY = kPanelCentreY + 125.0f;
constexpr float kRowY = kPanelCentreY - 175.0f;
constexpr float kRowSpacing = 215.0f;
constexpr float kTileHiddenGap = 40.0f;  // clear of the top edge when raised

constexpr Vec2 kMiddle{0.5f, 0.5f};
constexpr Vec2 kTopCentre{0.5f, 1.0f};
constexpr Vec2 kTopRight{1.0f, 1.0f};
// Anchor and pivot are both the top right corner, so negative values move the button inwards: 24
// pixels left and 30 down.
constexpr Vec2 kPauseButtonMargin{-24.0f, -30.0f};
constexpr float kPauseButtonScale = 1.35f;

// Converts a sprite's size from world units to reference pixels: 2 units at scale 0.85 give 2 *
// 192 * 0.85 = 326.4. A null sprite gives a fixed 100 by 100, whatever the scale, so the layout
// still has a size to work with.
Vec2 PixelSize(const eng::Sprite* s, float scale = 1.0f) {
    return s ? s->size * (ui::kPixelsPerUnit * scale) : Vec2{100.0f, 100.0f};
}

eng::GameObject* UIChild(eng::GameObject* parent, const char* name, Vec2 anchor, Vec2 pivot, Vec2 pos,
                         Vec2 size) {
    eng::GameObject* g = eng::CreateGameObject(name, parent);
    g->AddComponent<eng::RectTransform>()->Place(anchor, pivot, pos, size);
    return g;
}

// Makes an image that fills its parent. The name matters: the fader clips address the image by it,
// so a renamed child would no longer match its alpha curve.
eng::Image* Cover(eng::GameObject* parent, const char* name, eng::Color color, bool blocksTouches) {
    eng::GameObject* g = eng::CreateGameObject(name, parent);
    g->AddComponent<eng::RectTransform>()->Stretch();
    auto* img = g->AddComponent<eng::Image>();
    img->color = color;
    img->raycastTarget = blocksTouches;
    return img;
}

// Runs the alpha of the child at path from one value to the other over the whole clip, so an event
// placed at the clip's length comes when the final value is reached.
ClipPtr AlphaClip(const std::string& name, const char* path, float from, float to, float length) {
    auto clip = Clip(name, length);
    clip->AddCurve(path, AnimProperty::Alpha, Interpolation::EaseInOut).Key(0.0f, from).Key(length, to);
    return clip;
}

// FadeIn darkens the screen by bringing the cover in, and FadeOut takes the cover away again. The
// states run one way, Idle to FadeIn to FadeOut, with no transition back, so one fader serves a
// single scene change.
std::shared_ptr<const eng::AnimatorController> SceneFaderController() {
    static std::shared_ptr<const eng::AnimatorController> controller = [] {
        auto c = std::make_shared<eng::AnimatorController>("SceneFader");
        c->AddBool(game::params::FadeIn);
        c->AddBool(game::params::FadeOut);
        auto idle = Clip("FaderIdle", 0.1f);
        idle->AddCurve("Cover", AnimProperty::Alpha).Key(0.0f, 0.0f);
        auto in = AlphaClip("FadeIn", "Cover", 0.0f, 1.0f, kSceneFadeLength);
        // Placed on the last key, where the cover is fully opaque, so whoever handles the message
        // acts behind a black screen.
        in->AddEvent(kSceneFadeLength, game::messages::OnFadeInEnd);
        auto out = AlphaClip("FadeOut", "Cover", 1.0f, 0.0f, kSceneFadeLength);
        out->AddEvent(kSceneFadeLength, game::messages::OnFadeOutEnd);
        c->AddState(game::states::Idle, idle);
        c->AddState(game::states::FadeIn, in);
        c->AddState(game::states::FadeOut, out);
        c->AddTransition(game::states::Idle, game::states::FadeIn).WhenBool(game::params::FadeIn, true);
        c->AddTransition(game::states::FadeIn, game::states::FadeOut).WhenBool(game::params::FadeOut, true);
        return c;
    }();
    return controller;
}

void BuildSceneFader(eng::GameObject* root) {
    root->AddComponent<eng::Canvas>()->sortingOrder = ui::kSceneFaderOrder;
    // Nothing below may be touched while the screen changes.
    Cover(root, "Cover", {0.0f, 0.0f, 0.0f, 0.0f}, true);
    auto* anim = root->AddComponent<eng::Animator>();
    anim->updateMode = eng::AnimatorUpdateMode::UnscaledTime;
    anim->SetController(SceneFaderController());
    root->AddComponent<game::SceneFadeTransition>();
}

// Each "fade" dims the game behind a menu or clears it again.
std::shared_ptr<const eng::AnimatorController> MenuFaderController() {
    static std::shared_ptr<const eng::AnimatorController> controller = [] {
        auto c = std::make_shared<eng::AnimatorController>("MenuFader");
        c->AddTrigger(game::params::fade);
        // The resting state holds the dim at alpha 0.
        auto clear = Clip("MenuClear", 0.1f);
        clear->AddCurve("Dim", AnimProperty::Alpha).Key(0.0f, 0.0f);
        c->AddState(game::states::Clear, clear);
        c->AddState(game::states::Dimming,
                    AlphaClip("MenuDimming", "Dim", 0.0f, kMenuDimAlpha, kMenuDimLength));
        c->AddState(game::states::Clearing,
                    AlphaClip("MenuClearing", "Dim", kMenuDimAlpha, 0.0f, kMenuDimLength));
        // A single trigger serves both directions, so its meaning depends on the current state:
        // the first one dims, the next one clears. Callers must fire it once on opening and once
        // on closing, as an extra one would leave the dim reversed.
        c->AddTransition(game::states::Clear, game::states::Dimming).WhenTrigger(game::params::fade);
        c->AddTransition(game::states::Dimming, game::states::Clearing).WhenTrigger(game::params::fade);
        // Lets a menu that opens while the dim is still clearing darken the screen again, without
        // waiting for the Clear state.
        c->AddTransition(game::states::Clearing, game::states::Dimming).WhenTrigger(game::params::fade);
        c->AddTransition(game::states::Clearing, game::states::Clear).WithExitTime(1.0f);
        return c;
    }();
    return controller;
}

void BuildMenuFader(eng::GameObject* root) {
    root->AddComponent<eng::Canvas>()->sortingOrder = ui::kMenuFaderOrder;
    eng::Color dim = eng::Color::Hex("#2a1a12");
    // Only the starting alpha is set here, so that nothing shows before the first fade. The clips
    // then move it between 0 and 0.55 and leave the colour alone.
    dim.a = 0.0f;
    // The menus decide what may be touched; the dim only shows.
    Cover(root, "Dim", dim, false);
    auto* anim = root->AddComponent<eng::Animator>();
    anim->updateMode = eng::AnimatorUpdateMode::UnscaledTime;
    anim->SetController(MenuFaderController());
}

eng::Button* MenuButton(eng::GameObject* tile, const char* name, const char* icon, Vec2 pos, float size) {
    eng::GameObject* g = UIChild(tile, name, kMiddle, kMiddle, pos, {size, size});
    auto* b = g->AddComponent<eng::Button>();
    b->sprite = eng::Sprites::Load(std::string(kMenuButtons) + icon);
    b->preserveAspect = true;
    return b;
}

void BuildPauseTileTemplate(eng::GameObject* root) {
    root->AddComponent<eng::Canvas>()->sortingOrder = ui::kMenuTileOrder;
    const eng::Sprite* tileSprite = eng::Sprites::Load("Sprites/Interface/Tile");
    const Vec2 tileSize = PixelSize(tileSprite, kTileScale);
    // The pivot is the tile's top edge, so raising it by its own height puts its bottom edge level
    // with the top of the screen, and the gap lifts it 40 pixels further. A tile 900 high waits at
    // 940.
    const float hiddenY = tileSize.y + kTileHiddenGap;
    // Hangs from the top edge by its cords; raised, it waits just above the screen.
    eng::GameObject* tile = UIChild(root, "Tile", kTopCentre, kTopCentre, {0.0f, hiddenY}, tileSize);
    auto* board = tile->AddComponent<eng::Image>();
    board->sprite = tileSprite;
    board->raycastTarget = true;  // a tap on the board reaches nothing below
    // Children in the order of content::pause.
    auto* view = root->AddComponent<game::PauseTileView>();
    view->board.Reset(tile);
    view->sfx.Reset(MenuButton(tile, "SFX", "Audio_NotPressed", {kRowSpacing, kRowY}, kSmallButtonSize));
    view->home.Reset(MenuButton(tile, "Home", "Home_NotPressed", {-kRowSpacing, kRowY}, kSmallButtonSize));
    view->music.Reset(MenuButton(tile, "Music", "BGM_NotPressed", {0.0f, kRowY}, kSmallButtonSize));
    view->resume.Reset(MenuButton(tile, "Resume", "Resume_NotPressed", {0.0f, kResumeY}, kResumeSize));
    // Uses the same hiddenY the tile was placed at, so the drop starts where the tile already
    // hangs. A shown height of 0 brings its top edge flush with the screen's.
    AddMenuTileAnimator(root, 0.0f, hiddenY);
    // isMenu stays true: only the continue offer may announce "ContinueDown".
    root->AddComponent<game::MainMenuOptions>();
}

void BuildPauseButtonTemplate(eng::GameObject* root) {
    root->AddComponent<eng::Canvas>()->sortingOrder = ui::kHudOrder;
    const eng::Sprite* s = eng::Sprites::Load("Sprites/Interface/PauseButton");
    eng::GameObject* g = UIChild(root, "PauseButton", kTopRight, kTopRight, kPauseButtonMargin,
                                 PixelSize(s, kPauseButtonScale));
    auto* b = g->AddComponent<eng::Button>();
    b->sprite = s;
    b->preserveAspect = true;
}

// Both sources sit on the same object, so the player is handed each one through its own field.
// Swapping them would send music through the effects mixer and the reverse.
void BuildAudioPlayerTemplate(eng::GameObject* root) {
    auto* music = root->AddComponent<eng::AudioSource>();
    music->outputMixer = eng::AudioMixer::Get(eng::AudioMixer::kMusic);
    auto* sfx = root->AddComponent<eng::AudioSource>();
    sfx->outputMixer = eng::AudioMixer::Get(eng::AudioMixer::kEffects);
    auto* player = root->AddComponent<game::AudioPlayer>();
    player->ost.Reset(music);
    player->effects.Reset(sfx);
}

// Tiles at the same heights share one controller: animators only read it.
std::shared_ptr<const eng::AnimatorController> MenuTileController(float shownY, float hiddenY) {
    struct Made {
        float shownY, hiddenY;
        std::shared_ptr<const eng::AnimatorController> controller;
    };
    static std::vector<Made> made;
    for (const Made& m : made)
        if (m.shownY == shownY && m.hiddenY == hiddenY) return m.controller;
    auto lower = Clip("TileDown", kLowerLength);
    // Path "0" is the first child whatever its name, which lets differently named tiles use these
    // clips. For heights 60 and 1400 the tile goes from 1400 to 60, up to 86, then back to 60.
    lower->AddCurve("0", AnimProperty::LocalPositionY, Interpolation::EaseInOut)
        .Key(0.0f, hiddenY)
        .Key(kDropTime, shownY)
        .Key(kBounceTime, shownY + kBounceHeight)
        .Key(kLowerLength, shownY);
    lower->AddEvent(0.0f, game::messages::OnOptionsDownStart);
    lower->AddEvent(kLowerLength, game::messages::OnOptionsDown);
    auto raise = Clip("TileUp", kRaiseLength);
    raise->AddCurve("0", AnimProperty::LocalPositionY, Interpolation::EaseInOut)
        .Key(0.0f, shownY)
        .Key(kLiftTime, shownY - kLiftHeight)
        .Key(kRaiseLength, hiddenY);
    raise->AddEvent(0.0f, game::messages::OnOptionsUpStart);
    raise->AddEvent(kRaiseLength, game::messages::OnOptionsUp);

    auto c = std::make_shared<eng::AnimatorController>("MenuTile");
    c->AddBool(game::params::Down);
    // This state has no clip, so it does not position the tile: the builder must have placed child
    // 0 at hiddenY. No transition leads back here; after rising, the tile rests at the end of
    // GoingUp.
    c->AddState(game::states::Raised);
    c->AddState(game::states::GoingDown, lower);
    c->AddState(game::states::GoingUp, raise);
    c->AddTransition(game::states::Raised, game::states::GoingDown).WhenBool(game::params::Down, true);
    c->AddTransition(game::states::GoingDown, game::states::GoingUp).WhenBool(game::params::Down, false);
    c->AddTransition(game::states::GoingUp, game::states::GoingDown).WhenBool(game::params::Down, true);
    made.push_back({shownY, hiddenY, c});
    return c;
}

}  // namespace

// Child 0 of tileRoot is what slides, so a tile has to keep its moving part first among the root's
// children.
eng::Animator* AddMenuTileAnimator(eng::GameObject* tileRoot, float shownY, float hiddenY) {
    auto* anim = tileRoot->AddComponent<eng::Animator>();
    // Menus move while the game clock is stopped.
    anim->updateMode = eng::AnimatorUpdateMode::UnscaledTime;
    anim->SetController(MenuTileController(shownY, hiddenY));
    return anim;
}

void RegisterFrontendContent() {
    eng::Prefabs::Register(game::templates::kSceneFader, BuildSceneFader);
    eng::Prefabs::Register(game::templates::kMenuFader, BuildMenuFader);
    eng::Prefabs::Register(game::templates::kPauseTile, BuildPauseTileTemplate);
    eng::Prefabs::Register(game::templates::kPauseButton, BuildPauseButtonTemplate);
    eng::Prefabs::Register(game::templates::kAudioPlayer, BuildAudioPlayerTemplate);
}

eng::GameObject* BuildPauseTile() {
    return eng::Prefabs::Instantiate(game::templates::kPauseTile);
}

// Steps from the canvas root to its sliding child 0, then to the button at index: 2 reaches the
// third button made, Music. A null tile, holder or button object gives null, so callers test the
// result before adding a handler.
eng::Button* PauseTileButton(eng::GameObject* tile, size_t index) {
    eng::GameObject* holder = tile ? tile->GetChild(0) : nullptr;
    eng::GameObject* b = holder ? holder->GetChild(index) : nullptr;
    return b ? b->GetComponent<eng::Button>() : nullptr;
}

eng::GameObject* BuildPauseButton() {
    return eng::Prefabs::Instantiate(game::templates::kPauseButton);
}

// Takes the root, not the button's own object, and passes a null root through as null.
eng::Button* PauseButtonOf(eng::GameObject* root) {
    eng::GameObject* g = root ? root->GetChild(0) : nullptr;
    return g ? g->GetComponent<eng::Button>() : nullptr;
}

eng::GameObject* BuildAudioPlayer() {
    return eng::Prefabs::Instantiate(game::templates::kAudioPlayer);
}

}  // namespace content
