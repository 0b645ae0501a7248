#include "content/GameStateContent.h"

#include "content/Build.h"
#include "engine/anim/Animator.h"
#include "engine/assets/Prefabs.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/core/AnimatorNames.h"
#include "game/core/LabelView.h"
#include "game/core/Motion.h"
#include "game/core/Templates.h"
#include "game/gamestate/BoomScore.h"
#include "game/gamestate/HungerBar.h"
#include "game/gamestate/LevelUpBanner.h"
#include "game/gamestate/ScoreTracker.h"
#include "game/gamestate/ScoreUpScript.h"

namespace content {

using eng::AnimProperty;
using eng::Interpolation;
using eng::Vec2;

namespace {

// Canvas layers of the game scene's interface.
constexpr int kHudCanvas = 10;
constexpr int kWarningCanvas = 11;
constexpr int kStunCanvas = 5;
// Where the bar and the score sit on the 1080 × 1920 reference, from the top.
constexpr float kScoreTop = -62.0f;  // the board and the bar stay clear of the chef's hat
constexpr float kBarTop = -170.0f;
// Hunger units of a full bar: at the start it holds five seconds of appetite.
constexpr float kBarMaximum = 10.0f;
constexpr float kFillInset = 20.0f;  // the frame's rim around the fill, reference pixels
constexpr float kBowlLead = 58.0f;   // how far ahead of an empty fill the bowl's centre sits

// Hands the root back so that callers can chain on it. The RectTransform is left at its default
// size; the builders here stretch it themselves, and without that their anchors would not refer to
// the screen's edges.
eng::GameObject* CanvasRoot(eng::GameObject* root, int order) {
    auto* c = root->AddComponent<eng::Canvas>();
    c->sortingOrder = order;
    root->AddComponent<eng::RectTransform>();
    return root;
}

// Pops by a quarter and settles; the clip's end re-arms the trigger.
std::shared_ptr<const eng::AnimatorController> ScoreController() {
    static std::shared_ptr<const eng::AnimatorController> controller = [] {
        auto pop = Clip("ScoreBoom", 0.22f);
        pop->AddCurve("0", AnimProperty::LocalScale, Interpolation::EaseOutBack)
            .Key(0.0f, Vec2{1.25f, 1.25f})
            .Key(0.22f, Vec2{1.0f, 1.0f});
        pop->AddEvent(0.22f, game::messages::OnAnimationEnd);
        auto c = std::make_shared<eng::AnimatorController>("GlobalScore");
        c->AddTrigger(game::params::boom);
        c->AddState(game::states::Idle);
        c->AddState(game::states::Boom, pop);
        c->AddTransition(game::states::Idle, game::states::Boom).WhenTrigger(game::params::boom);
        c->AddTransition(game::states::Boom, game::states::Idle).WhenTrigger(game::params::boom);
        c->SetDefaultState(game::states::Idle);
        return c;
    }();
    return controller;
}

void BuildGlobalScore(eng::GameObject* root) {
    CanvasRoot(root, kHudCanvas)->GetComponent<eng::RectTransform>()->Stretch();
    eng::GameObject* board = UiChild(root, "Board");
    // Anchored to the middle of the top edge, with negative y going down, so the board keeps its
    // distance from the top on taller screens.
    board->GetComponent<eng::RectTransform>()->Place({0.5f, 1.0f}, {0.0f, kScoreTop}, {460.0f, 122.0f});
    AddImage(board, "Sprites/Interface/ScoreBoard");
    eng::GameObject* label = UiChild(board, "Score");
    label->GetComponent<eng::RectTransform>()->Stretch(20, 6, 20, 6);
    auto* text = label->AddComponent<eng::Text>();
    text->fontSize = eng::Text::kScoreSize;
    text->color = eng::Color::Hex("#f4ecd8");
    text->text = "0円";
    text->shrinkToFit = true;
    text->shareRenders = false;
    // Scripts on the root find the text here and need not know that it lies two levels down.
    root->AddComponent<game::LabelView>()->text.Reset(text);
    auto* anim = root->AddComponent<eng::Animator>();
    anim->SetController(ScoreController());
    root->AddComponent<game::BoomScore>();
}

// A nervous pulse, on real time like the bar itself.
std::shared_ptr<const eng::AnimatorController> TimeRunningOutController() {
    static std::shared_ptr<const eng::AnimatorController> controller = [] {
        // One beat a second, as the warning sounds: the clock rings twice, the edges throb once.
        auto pulse = Clip("Hurry", game::HungerBar::kWarningBeat, true);
        AddScaleBreath(*pulse, "0", Vec2{1.0f, 1.0f}, Vec2{1.2f, 1.2f});
        pulse->AddCurve("0", AnimProperty::LocalRotation, Interpolation::EaseInOut)
            .Key(0.0f, -8.0f)
            .Key(0.25f, 8.0f)
            .Key(0.5f, -8.0f)
            .Key(0.75f, 8.0f)
            .Key(1.0f, -8.0f);
        pulse->AddCurve("1", AnimProperty::Alpha, Interpolation::EaseInOut)
            .Key(0.0f, 0.8f)
            .Key(0.12f, 1.0f)
            .Key(0.7f, 0.35f)
            .Key(1.0f, 0.8f);
        auto c = std::make_shared<eng::AnimatorController>("TimeRunningOut");
        c->AddState(game::states::Pulse, pulse);
        return c;
    }();
    return controller;
}

void BuildTimeRunningOut(eng::GameObject* root) {
    CanvasRoot(root, kWarningCanvas)->GetComponent<eng::RectTransform>()->Stretch();
    // Child 1: the screen's edges glow red with each beat of the warning.
    eng::GameObject* icon = UiChild(root, "Clock");
    icon->GetComponent<eng::RectTransform>()->Place({1.0f, 1.0f}, {-70.0f, kBarTop - 70.0f},
                                                    {118.0f, 118.0f});
    AddImage(icon, "Sprites/Interface/TimeRunningOut");
    eng::GameObject* glow = UiChild(root, "Glow");
    glow->GetComponent<eng::RectTransform>()->Stretch();
    AddImage(glow, "Sprites/Interface/HungerVignette")->color.a = 0.0f;
    auto* anim = root->AddComponent<eng::Animator>();
    anim->SetController(TimeRunningOutController());
    anim->updateMode = eng::AnimatorUpdateMode::UnscaledTime;
}

void BuildWasabiStun(eng::GameObject* root) {
    CanvasRoot(root, kStunCanvas)->GetComponent<eng::RectTransform>()->Stretch();
    eng::GameObject* mist = UiChild(root, "Mist");
    mist->GetComponent<eng::RectTransform>()->Stretch();
    AddImage(mist, "Sprites/Interface/WasabiStun");
    auto breathe = Clip("Stun", 0.6f, true);
    breathe->AddCurve("0", AnimProperty::Alpha, Interpolation::EaseInOut)
        .Key(0.0f, 0.75f)
        .Key(0.3f, 1.0f)
        .Key(0.6f, 0.75f);
    auto c = std::make_shared<eng::AnimatorController>("WasabiStun");
    c->AddState(game::states::Breathe, breathe);
    auto* anim = root->AddComponent<eng::Animator>();
    anim->SetController(c);
    anim->updateMode = eng::AnimatorUpdateMode::UnscaledTime;
}

// The price rises from the plate in the world and fades away.
void BuildSushiPriceText(eng::GameObject* root) {
    eng::GameObject* mover = Child(root, "Rise");
    eng::GameObject* label = Child(mover, "Price");
    auto* rt = label->AddComponent<eng::RectTransform>();
    rt->sizeDelta = {220.0f, 70.0f};
    auto* text = label->AddComponent<eng::Text>();
    text->fontSize = 46.0f;
    text->color = eng::Color::Hex("#fbf6ec");
    text->outlineWidth = 5.0f;
    text->outlineColor = eng::Color::Hex("#3b2314");
    text->wrap = false;
    // Over the world; the chef's speech box alone stays above it, so its words always read.
    text->sortingOrder = layout::kPopUp;
    root->AddComponent<game::LabelView>()->text.Reset(text);
    // One controller for every label, and a calm one (no pop, a short rise) for reduced motion.
    static const auto make = [](bool calm) {
        auto rise = Clip("PriceRise", 0.8f);
        rise->AddCurve("0", AnimProperty::LocalPosition, Interpolation::EaseInOut)
            .Key(0.0f, Vec2{0.0f, 0.0f})
            .Key(0.8f, Vec2{0.0f, calm ? 0.25f : 0.7f});
        rise->AddCurve("0", AnimProperty::LocalScale, Interpolation::EaseOutBack)
            .Key(0.0f, Vec2{calm ? 1.0f : 0.6f, calm ? 1.0f : 0.6f})
            .Key(0.18f, Vec2{1.0f, 1.0f});
        rise->AddCurve("0/0", AnimProperty::Alpha, Interpolation::Linear)
            .Key(0.0f, 1.0f)
            .Key(0.55f, 1.0f)
            .Key(0.8f, 0.0f);
        rise->AddEvent(0.8f, game::messages::OnAnimationEnd);
        auto c = std::make_shared<eng::AnimatorController>("SushiPriceText");
        c->AddState(game::states::Rise, rise);
        return std::shared_ptr<const eng::AnimatorController>(c);
    };
    static const std::shared_ptr<const eng::AnimatorController> popping = make(false), calm = make(true);
    root->AddComponent<eng::Animator>()->SetController(game::motion::reduced ? calm : popping);
    root->AddComponent<game::ScoreUpScript>();
}

std::shared_ptr<const eng::AnimatorController> BannerController(bool calm);

// A banner pops in, holds, and fades: the level-up over the floor between the belt and the
// stacks; the frenzy's call bigger, lower down, where the fallen stacks leave the floor free.
void BuildBanner(eng::GameObject* root, Vec2 at, Vec2 box, float size, const char* outline) {
    root->transform().SetPosition(at);
    eng::GameObject* mover = Child(root, "Pop");
    eng::GameObject* label = Child(mover, "Text");
    label->AddComponent<eng::RectTransform>()->sizeDelta = box;
    auto* text = label->AddComponent<eng::Text>();
    text->fontSize = size;
    text->color = eng::Color::Hex("#fbf6ec");
    text->outlineWidth = size * (7.0f / 64.0f);
    text->outlineColor = eng::Color::Hex(outline);
    text->shrinkToFit = true;
    text->wrap = false;
    text->sortingOrder = layout::kPopUp;
    root->AddComponent<game::LabelView>()->text.Reset(text);
    // With motion reduced the banner only fades in place: no pop, no drift.
    static const std::shared_ptr<const eng::AnimatorController> popping = BannerController(false);
    static const std::shared_ptr<const eng::AnimatorController> calm = BannerController(true);
    root->AddComponent<eng::Animator>()->SetController(game::motion::reduced ? calm : popping);
    root->AddComponent<game::ScoreUpScript>();
}

std::shared_ptr<const eng::AnimatorController> BannerController(bool calm) {
    {
        auto pop = Clip("LevelUpPop", 1.4f);
        pop->AddCurve("0", AnimProperty::LocalScale, Interpolation::EaseOutBack)
            .Key(0.0f, Vec2{calm ? 1.0f : 0.3f, calm ? 1.0f : 0.3f})
            .Key(0.3f, Vec2{1.0f, 1.0f});
        pop->AddCurve("0", AnimProperty::LocalPosition, Interpolation::EaseInOut)
            .Key(0.0f, Vec2{0.0f, 0.0f})
            .Key(1.0f, Vec2{0.0f, 0.0f})
            .Key(1.4f, Vec2{0.0f, calm ? 0.0f : 0.35f});
        pop->AddCurve("0/0", AnimProperty::Alpha, Interpolation::Linear)
            .Key(0.0f, calm ? 0.0f : 1.0f)
            .Key(0.2f, 1.0f)
            .Key(1.0f, 1.0f)
            .Key(1.4f, 0.0f);
        pop->AddEvent(1.4f, game::messages::OnAnimationEnd);
        auto c = std::make_shared<eng::AnimatorController>("LevelUpBanner");
        c->AddState(game::states::Pop, pop);
        return c;
    }
}

void BuildLevelUpBanner(eng::GameObject* root) {
    BuildBanner(root, game::layout::kLevelUpBanner, {420.0f, 110.0f}, 64.0f, "#c0392b");
}

void BuildFrenzyCallout(eng::GameObject* root) {
    BuildBanner(root, game::layout::kFrenzyCallout, {560.0f, 150.0f}, 96.0f, "#8a5a32");
}

}  // namespace

eng::GameObject* BuildHungerBar() {
    eng::GameObject* root = eng::CreateGameObject("HungerBar");
    CanvasRoot(root, kHudCanvas)->GetComponent<eng::RectTransform>()->Stretch();
    eng::GameObject* barObj = UiChild(root, "Bar");
    barObj->GetComponent<eng::RectTransform>()->Place({0.5f, 1.0f}, {0.0f, kBarTop}, {933.0f, 92.0f});
    auto* slider = barObj->AddComponent<eng::Slider>();
    eng::GameObject* back = UiChild(barObj, "Background");
    back->GetComponent<eng::RectTransform>()->Stretch();
    slider->background = AddImage(back, "Sprites/Interface/HungerBar/Frame");
    eng::GameObject* fillObj = UiChild(barObj, "Fill");
    fillObj->GetComponent<eng::RectTransform>()->Stretch(kFillInset, 27, kFillInset, 25);
    eng::Image* fill = AddImage(fillObj, "Sprites/Interface/HungerBar/BarraTempo");
    fill->fillMethod = eng::Image::FillMethod::Horizontal;
    slider->fill = fill;
    // The frenzy timer glows; switched on only then.
    auto glow = Clip("FrenzyGlow", 0.4f, true);
    glow->AddCurve("", AnimProperty::Color, Interpolation::EaseInOut)
        .Key(0.0f, eng::Color{1.0f, 1.0f, 1.0f, 1.0f})
        .Key(0.2f, eng::Color{1.0f, 0.82f, 0.55f, 1.0f})
        .Key(0.4f, eng::Color{1.0f, 1.0f, 1.0f, 1.0f});
    auto glowCtl = std::make_shared<eng::AnimatorController>("FrenzyGlow");
    glowCtl->AddState(game::states::Glow, glow);
    auto* glowAnim = fillObj->AddComponent<eng::Animator>();
    glowAnim->SetController(glowCtl);
    glowAnim->updateMode = eng::AnimatorUpdateMode::UnscaledTime;
    glowAnim->SetEnabled(false);
    // The bowl rides ahead of the fill's end, a little more the emptier the bar, so the last of
    // the red stays in sight down to nothing.
    eng::GameObject* handleArea = UiChild(barObj, "HandleArea");
    handleArea->GetComponent<eng::RectTransform>()->Stretch(kFillInset + kBowlLead, 0.0f, kFillInset, 0.0f);
    eng::GameObject* handle = UiChild(handleArea, "Handle");
    handle->GetComponent<eng::RectTransform>()->sizeDelta = {120.0f, 120.0f};
    AddImage(handle, "Sprites/Interface/HungerBar/Icon");
    slider->handle = handle->GetComponent<eng::RectTransform>();
    slider->SetMinValue(0.0f);
    slider->SetMaxValue(kBarMaximum);
    slider->SetValue(kBarMaximum);
    auto* bar = root->AddComponent<game::HungerBar>();
    bar->_bar = slider;
    return root;
}

void RegisterGameStateContent() {
    eng::Prefabs::Register(game::templates::kGlobalScore, BuildGlobalScore);
    eng::Prefabs::Register(game::templates::kTimeRunningOut, BuildTimeRunningOut);
    eng::Prefabs::Register(game::templates::kWasabiStun, BuildWasabiStun);
    eng::Prefabs::Register(game::templates::kSushiPriceText, BuildSushiPriceText);
    eng::Prefabs::Register(game::templates::kLevelUpBanner, BuildLevelUpBanner);
    eng::Prefabs::Register(game::templates::kFrenzyCallout, BuildFrenzyCallout);
}

}  // namespace content
