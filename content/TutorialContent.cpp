#include "content/TutorialContent.h"

#include <memory>

#include "content/Build.h"
#include "content/FrontendContent.h"
#include "engine/anim/Animator.h"
#include "engine/assets/Prefabs.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/AnimatorNames.h"
#include "game/core/Layout.h"
#include "game/core/Templates.h"
#include "game/modes/ChefTalk.h"
#include "game/modes/DialogBoxView.h"
#include "game/modes/DialogManager.h"
#include "game/modes/TutorialGameMode.h"
#include "game/persistence/TextTable.h"

namespace content {

using eng::AnimProperty;
using eng::Interpolation;
using eng::Vec2;

namespace {

// Above everything in the world (flying plates 90/91, effects 95); the HUD stays above on its canvas.
constexpr int kDimOrder = 100;
constexpr int kFingerOrder = 104;
constexpr int kBoxOrder = game::layout::kSpeechBox;
constexpr int kBoxTextOrder = game::layout::kSpeechBox + 1;

// The box hangs under the chef with its tail at his chin, clear of the three plates below and,
// a little to the left, of the tea cup the tea lesson points at.
constexpr float kBoxScale = 0.82f;
constexpr Vec2 kBoxAt{-0.45f, 2.03f};
constexpr Vec2 kBoxBody{5.16f, 1.9f};  // the paper, in the sprite's own units
constexpr float kBoxSlide = 6.4f;      // off screen on either side
constexpr float kBoxInLength = 0.38f;
constexpr float kBoxOutLength = 0.28f;
constexpr float kBoxSwapLength = 0.18f;
// Plates, cup and power-ups pass through the box; only fingers find it.
constexpr int kTouchOnlyLayer = 12;
constexpr int kLayerCount = 32;
// The text is laid out on the reference screen's scale, so 44 reads as it does on the HUD.
constexpr float kTextScale = 1.0f / (eng::UIGraphic::kWorldUnitsPerPixel * ui::kPixelsPerUnit * kBoxScale);
constexpr Vec2 kTextArea{4.5f, 1.42f};  // sprite units inside the paper, clear of the pins and the cue
constexpr Vec2 kTextAt{-0.17f, 0.06f};  // a little above the shelf along the bottom
const char* const kInk = "#2b2b2b";
// The "tap to go on" cue sits in the paper's lower right corner, right of the text's last line.
constexpr Vec2 kCueAt{2.3f, -0.62f};
constexpr float kCueNod = 0.07f;

// The hint's fingertip, relative to the centre plate: on the piece, a little to the right so the
// dish stays readable.
constexpr Vec2 kFingertipOnPlate{0.12f, -0.02f};
constexpr Vec2 kFingertip{0.0f, 0.43f};  // from the finger sprite's centre
constexpr float kHover = 0.2f;
constexpr float kTapLength = 1.0f;
constexpr float kSwipeLength = 1.25f;
constexpr Vec2 kSwipeReach{1.45f, 0.25f};
constexpr float kFingerTilt = -12.0f;

constexpr float kDimAlpha = 0.5f;
constexpr float kDimLength = 0.25f;
constexpr Vec2 kDimSize{3000.0f, 4000.0f};  // world image units: far past any screen shape

std::shared_ptr<const eng::AnimatorController> BoxController() {
    static std::shared_ptr<const eng::AnimatorController> controller = [] {
        auto hidden = Clip("DialogueHidden", 0.1f);
        hidden->AddCurve("0", AnimProperty::LocalPositionX).Key(0.0f, -kBoxSlide);
        hidden->AddCurve("0", AnimProperty::Alpha).Key(0.0f, 0.0f);
        hidden->AddCurve("0/0", AnimProperty::Alpha).Key(0.0f, 0.0f);
        hidden->AddCurve("0/1", AnimProperty::Alpha).Key(0.0f, 0.0f);

        auto in = Clip("DialogueIn", kBoxInLength);
        in->AddCurve("0", AnimProperty::LocalPositionX, Interpolation::EaseOutBack)
            .Key(0.0f, -kBoxSlide)
            .Key(kBoxInLength, 0.0f);
        in->AddCurve("0", AnimProperty::Alpha).Key(0.0f, 0.0f).Key(kBoxInLength * 0.5f, 1.0f);
        in->AddCurve("0/0", AnimProperty::Alpha)
            .Key(0.0f, 0.0f)
            .Key(kBoxInLength * 0.6f, 0.0f)
            .Key(kBoxInLength, 1.0f);
        in->AddCurve("0/1", AnimProperty::Alpha).Key(0.0f, 0.0f);
        in->AddEvent(kBoxInLength, game::messages::OnDialogInScene);

        // While it is read it breathes a little, so it looks ready for a tap.
        auto shown = Clip("DialogueShown", 1.6f, true);
        AddScaleBreath(*shown, "0", Vec2{1.0f, 1.0f}, Vec2{1.012f, 1.012f});
        shown->AddCurve("0", AnimProperty::LocalPositionX).Key(0.0f, 0.0f);
        shown->AddCurve("0", AnimProperty::Alpha).Key(0.0f, 1.0f);
        shown->AddCurve("0/0", AnimProperty::Alpha).Key(0.0f, 1.0f);
        // The cue in the corner nods: a tap goes on.
        shown->AddCurve("0/1", AnimProperty::Alpha).Key(0.0f, 1.0f);
        shown->AddCurve("0/1", AnimProperty::LocalPosition, Interpolation::EaseInOut)
            .Key(0.0f, kCueAt)
            .Key(0.4f, kCueAt - Vec2{0.0f, kCueNod})
            .Key(0.8f, kCueAt)
            .Key(1.2f, kCueAt - Vec2{0.0f, kCueNod})
            .Key(1.6f, kCueAt);

        auto out = Clip("DialogueOut", kBoxOutLength);
        out->AddCurve("0", AnimProperty::LocalPositionX, Interpolation::EaseInOut)
            .Key(0.0f, 0.0f)
            .Key(kBoxOutLength, kBoxSlide);
        out->AddCurve("0", AnimProperty::Alpha).Key(0.0f, 1.0f).Key(kBoxOutLength, 0.0f);
        out->AddCurve("0/0", AnimProperty::Alpha).Key(0.0f, 1.0f).Key(kBoxOutLength * 0.5f, 0.0f);
        out->AddCurve("0/1", AnimProperty::Alpha).Key(0.0f, 0.0f);
        out->AddEvent(0.0f, game::messages::OnDialogOutStart);
        out->AddEvent(kBoxOutLength, game::messages::OnDialogOut);

        // The chef goes on talking: the paper stays where it is and only the words change.
        auto swap = Clip("DialogueSwap", kBoxSwapLength);
        swap->AddCurve("0", AnimProperty::LocalPositionX).Key(0.0f, 0.0f);
        swap->AddCurve("0", AnimProperty::Alpha).Key(0.0f, 1.0f);
        swap->AddCurve("0/0", AnimProperty::Alpha, Interpolation::EaseInOut)
            .Key(0.0f, 0.0f)
            .Key(kBoxSwapLength, 1.0f);
        swap->AddCurve("0/1", AnimProperty::Alpha).Key(0.0f, 0.0f);
        swap->AddEvent(kBoxSwapLength, game::messages::OnDialogInScene);

        auto c = std::make_shared<eng::AnimatorController>("DialogueBox");
        c->AddTrigger(game::params::toggle);
        c->AddBool(game::params::inPlace);
        c->AddState(game::states::Hidden, hidden);
        c->AddState(game::states::In, in);
        c->AddState(game::states::Swap, swap);
        c->AddState(game::states::Shown, shown);
        c->AddState(game::states::Out, out);
        c->SetDefaultState(game::states::Hidden);
        c->AddTransition(game::states::Hidden, game::states::Swap)
            .WhenTrigger(game::params::toggle)
            .WhenBool(game::params::inPlace, true);
        c->AddTransition(game::states::Hidden, game::states::In).WhenTrigger(game::params::toggle);
        c->AddTransition(game::states::Swap, game::states::Shown).WhenTrigger(game::params::toggle);
        c->AddTransition(game::states::In, game::states::Shown).WhenTrigger(game::params::toggle);
        c->AddTransition(game::states::Shown, game::states::Out).WhenTrigger(game::params::toggle);
        return c;
    }();
    return controller;
}

void BuildDialogueBox(eng::GameObject* root) {
    root->transform().SetPosition(kBoxAt);
    root->transform().SetLocalScale({kBoxScale, kBoxScale});
    root->layer = kTouchOnlyLayer;
    for (int layer = 0; layer < kLayerCount; ++layer)
        eng::Physics2D::IgnoreLayerCollision(kTouchOnlyLayer, layer);
    eng::GameObject* box = Child(root, "Box", {-kBoxSlide, 0.0f});
    AddSprite(box, "Sprites/Interface/DialogueBox", kBoxOrder)->color.a = 0.0f;
    eng::GameObject* label = Child(box, "Text", kTextAt);
    label->transform().SetLocalScale({kTextScale, kTextScale});
    label->AddComponent<eng::RectTransform>()->sizeDelta = kTextArea * (ui::kPixelsPerUnit * kBoxScale);
    auto* t = label->AddComponent<eng::Text>();
    t->fontSize = eng::Text::kDialogueSize;
    t->color = eng::Color::Hex(kInk);
    t->color.a = 0.0f;
    t->wrap = true;
    t->shrinkToFit = true;
    t->sortingOrder = kBoxTextOrder;
    AddSprite(Child(box, "TapCue", kCueAt), "Sprites/Interface/TapCue", kBoxTextOrder)->color.a = 0.0f;
    AddBox(root, {}, kBoxBody, false);
    auto* anim = root->AddComponent<eng::Animator>();
    anim->SetController(BoxController());
    // The box's own script first: the touch controller asks the first behaviour for the tap.
    root->AddComponent<game::DialogManager>();
    root->AddComponent<game::ChefTalk>();
    auto* view = root->AddComponent<game::DialogBoxView>();
    view->box.Reset(box);
    view->text.Reset(t);
}

ClipPtr TappingClip(Vec2 touch) {
    const Vec2 hover = touch - Vec2{0.0f, kHover};
    auto clip = Clip("TappingTutorial", kTapLength, true);
    clip->AddCurve("0", AnimProperty::LocalPosition, Interpolation::EaseInOut)
        .Key(0.0f, hover)
        .Key(0.3f, touch)
        .Key(0.5f, touch)
        .Key(0.75f, hover)
        .Key(kTapLength, hover);
    clip->AddCurve("0", AnimProperty::LocalScale, Interpolation::EaseInOut)
        .Key(0.0f, Vec2{1.0f, 1.0f})
        .Key(0.3f, Vec2{0.92f, 0.92f})
        .Key(0.5f, Vec2{0.92f, 0.92f})
        .Key(0.75f, Vec2{1.0f, 1.0f});
    clip->AddCurve("0", AnimProperty::LocalRotation).Key(0.0f, kFingerTilt);
    clip->AddCurve("0", AnimProperty::Alpha).Key(0.0f, 1.0f);
    return clip;
}

ClipPtr SwipingClip(Vec2 touch) {
    auto clip = Clip("SwipeFingerTutorial", kSwipeLength, true);
    clip->AddCurve("0", AnimProperty::LocalPosition, Interpolation::EaseInOut)
        .Key(0.0f, touch)
        .Key(0.25f, touch)
        .Key(0.85f, touch + kSwipeReach)
        .Key(kSwipeLength, touch + kSwipeReach);
    clip->AddCurve("0", AnimProperty::LocalRotation, Interpolation::EaseInOut)
        .Key(0.25f, kFingerTilt)
        .Key(0.85f, kFingerTilt * 2.0f);
    clip->AddCurve("0", AnimProperty::LocalScale).Key(0.0f, Vec2{0.92f, 0.92f});
    clip->AddCurve("0", AnimProperty::Alpha)
        .Key(0.0f, 0.0f)
        .Key(0.12f, 1.0f)
        .Key(0.8f, 1.0f)
        .Key(1.05f, 0.0f);
    return clip;
}

void BuildFinger(eng::GameObject* root) {
    root->transform().SetPosition(layout::kCenterSpot);
    const Vec2 touch = kFingertipOnPlate - kFingertip;
    AddSprite(Child(root, "Finger", touch), "Sprites/Interface/Finger", kFingerOrder);
    auto c = std::make_shared<eng::AnimatorController>("FingerTutorial");
    c->AddState(game::states::TappingTutorial, TappingClip(touch));
    c->AddState(game::states::SwipeFingerTutorial, SwipingClip(touch));
    root->AddComponent<eng::Animator>()->SetController(c);
}

ClipPtr DimClip(const char* name, float from, float to) {
    auto clip = Clip(name, kDimLength);
    clip->AddCurve("0", AnimProperty::Alpha, Interpolation::EaseInOut).Key(0.0f, from).Key(kDimLength, to);
    return clip;
}

std::shared_ptr<const eng::AnimatorController> FaderController() {
    static std::shared_ptr<const eng::AnimatorController> controller = [] {
        auto c = std::make_shared<eng::AnimatorController>("TutorialFader");
        c->AddTrigger(game::params::fade);
        c->AddState(game::states::MenuFaderAnimOff, DimClip("TutorialClear", kDimAlpha, 0.0f));
        c->AddState(game::states::MenuFaderAnimOn, DimClip("TutorialDim", 0.0f, kDimAlpha));
        c->AddTransition(game::states::MenuFaderAnimOff, game::states::MenuFaderAnimOn)
            .WhenTrigger(game::params::fade);
        c->AddTransition(game::states::MenuFaderAnimOn, game::states::MenuFaderAnimOff)
            .WhenTrigger(game::params::fade);
        return c;
    }();
    return controller;
}

void BuildTutorialFader(eng::GameObject* root) {
    eng::GameObject* dim = Child(root, "Dim");
    dim->AddComponent<eng::RectTransform>()->sizeDelta = kDimSize;
    auto* img = dim->AddComponent<eng::Image>();
    img->color = eng::Color::Hex("#2a1a12");
    img->color.a = 0.0f;
    img->sortingOrder = kDimOrder;
    auto* anim = root->AddComponent<eng::Animator>();
    anim->updateMode = eng::AnimatorUpdateMode::UnscaledTime;
    anim->SetController(FaderController());
    // Born clear, at the end of the clearing: no flash of dim for a player who skips the lessons.
    anim->Play(game::states::MenuFaderAnimOff, 1.0f);
}

// A way out of the lessons for a player who knows the game: a small button on the floor, under
// the belt and between the stacks, where no plate is ever served.
constexpr Vec2 kSkipAt{0.0f, 70.0f};  // reference pixels above the bottom edge
constexpr float kSkipScale = 0.8f;

void BuildTutorialSkip(eng::GameObject* root) {
    root->AddComponent<eng::Canvas>()->sortingOrder = ui::kHudOrder;
    root->AddComponent<eng::RectTransform>()->Stretch();
    const eng::Sprite* s = eng::Sprites::Load("Sprites/Interface/Button");
    eng::GameObject* g = UiChild(root, "Skip");
    const Vec2 size = s ? s->size * (ui::kPixelsPerUnit * kSkipScale) : Vec2{300.0f, 90.0f};
    g->GetComponent<eng::RectTransform>()->Place({0.5f, 0.0f}, {0.5f, 0.0f}, kSkipAt, size);
    auto* b = g->AddComponent<eng::Button>();
    b->sprite = s;
    b->preserveAspect = true;
    eng::GameObject* label = UiChild(g, "Caption");
    label->GetComponent<eng::RectTransform>()->Place({0.5f, 0.5f}, {0.0f, 2.0f}, size - Vec2{48.0f, 20.0f});
    auto* t = label->AddComponent<eng::Text>();
    t->fontSize = eng::Text::kCaptionSize * 0.85f;
    t->color = eng::Color::Hex("#8a5a32");
    t->shrinkToFit = true;
    t->wrap = false;
    game::TextTable texts;
    texts.ParseDialogues("Text/UI_Text", "UI_ID");
    t->text = texts.Get(game::TutorialGameMode::kSkipTextId);
}

}  // namespace

void RegisterTutorialContent() {
    eng::Prefabs::Register(game::templates::kTutorialSkip, BuildTutorialSkip);
    eng::Prefabs::Register(game::templates::kDiaologueBoxer, BuildDialogueBox);
    eng::Prefabs::Register(game::templates::kFingerTutorial, BuildFinger);
    eng::Prefabs::Register(game::templates::kTutorialFader, BuildTutorialFader);
}

}  // namespace content
