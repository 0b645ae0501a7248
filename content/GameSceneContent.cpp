#include "content/GameSceneContent.h"

#include "content/Build.h"
#include "content/CounterContent.h"
#include "content/DeathScene.h"
#include "content/FrontendContent.h"
#include "content/GameStateContent.h"
#include "engine/anim/Animator.h"
#include "engine/assets/Prefabs.h"
#include "engine/audio/AudioMixer.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/CameraRig.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/core/AnimatorNames.h"
#include "game/core/EventManager.h"
#include "game/core/LabelView.h"
#include "game/core/Templates.h"
#include "game/dishes/ChefServeAnimationScript.h"
#include "game/dishes/SushiFactory.h"
#include "game/frontend/AudioPlayer.h"
#include "game/frontend/MainMenuOptions.h"
#include "game/frontend/ScalableCamera.h"
#include "game/gamestate/DishStack.h"
#include "game/gamestate/GameManager.h"
#include "game/gamestate/HungerBar.h"
#include "game/gamestate/LevelUpBanner.h"
#include "game/gamestate/ScoreTracker.h"
#include "game/input/TouchController.h"
#include "game/modes/BillScript.h"
#include "game/modes/BillView.h"
#include "game/modes/ContinueView.h"
#include "game/modes/GameFlow.h"
#include "game/modes/GameOverMode.h"
#include "game/modes/NormalGameMode.h"
#include "game/modes/SkyMarkers.h"
#include "game/modes/TeaCup.h"
#include "game/persistence/PlayConsoleManager.h"
#include "game/persistence/PrefsManager.h"
#include "game/persistence/TextTable.h"
#include "game/replay/GameRecorder.h"
#include "game/services/AdShowScript.h"

namespace content {

using eng::AnimProperty;
using eng::Interpolation;
using eng::Vec2;

namespace {

constexpr int kCupLayer = 9;
constexpr int kCupRestLayer = 10;
constexpr int kContinueOrder = 50;
constexpr int kBillOrder = 45;
constexpr float kBillScale = 0.95f;
constexpr float kBillHidden = 1700.0f;
constexpr float kBillRest = 40.0f;
constexpr float kTopOfScreenHidden = 1400.0f;
// The bill's layout, reference pixels from the paper's centre.
constexpr float kLineStep = 92.0f;
constexpr float kTopBlockBelow = -80.0f;  // above this the heading and the lines, below the totals
constexpr float kLabelX = -130.0f;
constexpr float kLabelWidth = 460.0f;  // clear of the figures, which end 120 from the centre
constexpr float kLabelSize = eng::Text::kBillSize * 0.85f;
constexpr float kHeadingWidth = 380.0f;
constexpr float kHeadingY = 582.0f;  // above the red rules
// The red double rule under the heading, 0.735 below the paper's top, as a till prints it.
constexpr float kRulesBelowTop = 0.735f;
constexpr float kStampSize = 150.0f;
constexpr Vec2 kStampAt{290.0f, 543.0f};
constexpr Vec2 kStampWords{88.0f, 66.0f};  // inside the ring's inner circle

// The size is the largest the text is drawn at; longer strings from the text table shrink to the
// rectangle, so the object needs its RectTransform sized to match.
eng::Text* UiText(eng::GameObject* g, float size, const char* colour) {
    auto* t = g->AddComponent<eng::Text>();
    t->fontSize = size;
    t->color = eng::Color::Hex(colour);
    t->shrinkToFit = true;
    return t;
}

// Refill: the cup wobbles to ask for attention. Drink: it tips back and is full again.
std::shared_ptr<const eng::AnimatorController> CupController() {
    static std::shared_ptr<const eng::AnimatorController> controller = [] {
        auto wobble = Clip("CupRefill", 0.5f);
        wobble->AddCurve("Cup", AnimProperty::LocalRotation, Interpolation::EaseInOut)
            .Key(0.0f, 0.0f)
            .Key(0.12f, 12.0f)
            .Key(0.25f, -10.0f)
            .Key(0.37f, 6.0f)
            .Key(0.5f, 0.0f);
        wobble->AddEvent(0.5f, game::messages::onRefillEnd);
        auto drink = Clip("CupDrink", 0.6f);
        drink->AddCurve("Cup", AnimProperty::LocalRotation, Interpolation::EaseInOut)
            .Key(0.0f, 0.0f)
            .Key(0.25f, 38.0f)
            .Key(0.6f, 0.0f);
        drink->AddCurve("Cup", AnimProperty::Sprite)
            .Key(0.0f, eng::Sprites::Load("Sprites/Scene/TeaCupEmpty"))
            .Key(0.45f, eng::Sprites::Load("Sprites/Scene/TeaCup"));
        drink->AddEvent(0.6f, game::messages::onDrinkEnd);
        auto c = std::make_shared<eng::AnimatorController>("TeaCup");
        c->AddTrigger(game::params::DrinkRefill);
        c->AddTrigger(game::params::Drink);
        c->AddState(game::states::Still);
        c->AddState(game::states::Refill, wobble);
        c->AddState(game::states::Drink, drink);
        c->AddTransition(game::states::Still, game::states::Refill).WhenTrigger(game::params::DrinkRefill);
        c->AddTransition(game::states::Refill, game::states::Still).WhenTrigger(game::params::DrinkRefill);
        c->AddTransition(game::states::Still, game::states::Drink).WhenTrigger(game::params::Drink);
        c->AddTransition(game::states::Drink, game::states::Still).WhenTrigger(game::params::Drink);
        return c;
    }();
    return controller;
}

// The request floats over the cup, between the chef's shoulder and the screen's right edge, and
// breathes.
void BuildDrinkText(eng::GameObject* root) {
    root->transform().SetPosition(layout::kDrinkText);
    eng::GameObject* bubble = Child(root, "Bubble");
    eng::GameObject* label = Child(bubble, "Text");
    label->AddComponent<eng::RectTransform>()->sizeDelta = {layout::kDrinkTextSize.x * 100.0f,
                                                            layout::kDrinkTextSize.y * 100.0f};
    auto* t = label->AddComponent<eng::Text>();
    t->fontSize = eng::Text::kCaptionSize;
    t->color = eng::Color::Hex("#fbf6ec");
    t->outlineWidth = 6.0f;
    t->outlineColor = eng::Color::Hex("#1f3b2d");
    t->shrinkToFit = true;
    t->sortingOrder = layout::kDrinkRequest;
    root->AddComponent<game::LabelView>()->text.Reset(t);
    // While the cup asks, the counter's plates cannot be touched: frost over them says so.
    eng::GameObject* frost = Child(root, "Frost", layout::kCenterSpot - layout::kDrinkText);
    AddSprite(frost, "Sprites/Effects/Frost", layout::kFrost);
    // One controller for every request: it never changes.
    static const std::shared_ptr<const eng::AnimatorController> controller = [] {
        auto breathe = Clip("DrinkBreathe", 0.7f, true);
        AddScaleBreath(*breathe, "0", Vec2{1.0f, 1.0f}, Vec2{1.1f, 1.1f});
        auto c = std::make_shared<eng::AnimatorController>("DrinkText");
        c->AddState(game::states::Breathe, breathe);
        return c;
    }();
    auto* a = root->AddComponent<eng::Animator>();
    a->SetController(controller);
    a->updateMode = eng::AnimatorUpdateMode::UnscaledTime;
}

// Position and size are in reference pixels from the parent's centre. The sprite keeps its
// proportions inside the box, so the size is a limit and not a stretch.
eng::Button* AddButton(eng::GameObject* parent, const char* name, const char* sprite, Vec2 at, Vec2 size) {
    eng::GameObject* g = UiChild(parent, name);
    g->GetComponent<eng::RectTransform>()->Place({0.5f, 0.5f}, at, size);
    auto* b = g->AddComponent<eng::Button>();
    b->sprite = eng::Sprites::Load(sprite);
    b->preserveAspect = true;
    return b;
}

// The continue offer: children of the panel by index: 0 the question, 1 decline, 2 watch the
// video, 3 the time bar, 4 the countdown.
void BuildContinue(eng::GameObject* root) {
    root->madeWhenShown = true;  // its opener holds a picture
    root->AddComponent<eng::Canvas>()->sortingOrder = kContinueOrder;
    root->AddComponent<eng::RectTransform>()->Stretch();
    eng::GameObject* panel = UiChild(root, "Panel");
    const eng::Sprite* paper = eng::Sprites::Load("Sprites/Interface/ContinuePanel");
    const Vec2 size = paper ? paper->size * ui::kPixelsPerUnit : Vec2{845, 690};
    panel->GetComponent<eng::RectTransform>()->Place({0.5f, 0.5f}, {0.0f, kTopOfScreenHidden}, size);
    panel->AddComponent<eng::Image>()->sprite = paper;
    panel->GetComponent<eng::Image>()->raycastTarget = true;

    eng::GameObject* question = UiChild(panel, "Question");
    question->GetComponent<eng::RectTransform>()->Place({0.5f, 0.5f}, {0.0f, 190.0f}, {700.0f, 120.0f});
    game::TextTable texts;
    texts.ParseDialogues("Text/UI_Text", "UI_ID");
    UiText(question, 64.0f, "#2b2b2b")->text = texts.Get("gp_continue");

    auto* view = root->AddComponent<game::ContinueView>();
    view->panel.Reset(panel);
    view->decline.Reset(AddButton(panel, "Decline", "Sprites/Interface/MenuButtons/Close_NotPressed",
                                  {-250.0f, -40.0f}, {170, 170}));
    eng::Button* watch =
        AddButton(panel, "Watch", "Sprites/Interface/VideoButton", {90.0f, -40.0f}, {426, 146});
    view->watch.Reset(watch);
    // The normal mode gives each one its handler when the offer comes down.
    for (eng::Button* b : {view->decline.Get(), watch})
        if (b) b->ReserveClickHandlers(1);
    // The video's prize: a full bowl again.
    eng::GameObject* prize = UiChild(watch->gameObject(), "Prize");
    prize->GetComponent<eng::RectTransform>()->Place({0.5f, 0.5f}, {70.0f, 4.0f}, {110.0f, 110.0f});
    AddImage(prize, "Sprites/Interface/HungerBar/Icon")->preserveAspect = true;

    eng::GameObject* barObj = UiChild(panel, "TimeBar");
    barObj->GetComponent<eng::RectTransform>()->Place({0.5f, 0.5f}, {0.0f, -210.0f}, {695.0f, 54.0f});
    auto* slider = barObj->AddComponent<eng::Slider>();
    eng::GameObject* back = UiChild(barObj, "Back");
    back->GetComponent<eng::RectTransform>()->Stretch();
    slider->background = AddImage(back, "Sprites/Interface/TimeBar");
    eng::GameObject* fillObj = UiChild(barObj, "Fill");
    fillObj->GetComponent<eng::RectTransform>()->Stretch(12, 12, 12, 12);
    eng::Image* fill = AddImage(fillObj, "Sprites/Interface/TimeBarFill");
    fill->fillMethod = eng::Image::FillMethod::Horizontal;
    slider->fill = fill;
    slider->SetMaxValue(game::NormalGameMode::kDecisionSeconds);
    slider->SetValue(game::NormalGameMode::kDecisionSeconds);
    view->timeBar.Reset(slider);

    eng::GameObject* count = UiChild(panel, "Countdown");
    count->GetComponent<eng::RectTransform>()->Place({0.5f, 0.5f}, {0.0f, -60.0f}, {300.0f, 240.0f});
    eng::Text* digits = UiText(count, 200.0f, "#c0392b");
    digits->text = std::string("3");  // assigning the literal trips a false -Wrestrict in GCC 12
    digits->outlineWidth = 8.0f;
    digits->outlineColor = eng::Color::Hex("#3b2314");
    count->SetActive(false);
    view->countdown.Reset(count);
    view->countdownText.Reset(digits);

    auto* menu = root->AddComponent<game::MainMenuOptions>();
    menu->isMenu = false;
    AddMenuTileAnimator(root, 60.0f, kTopOfScreenHidden);
}

// A line of the bill: a label on the left and its figure on the right.
eng::Text* BillFigure(eng::GameObject* panel, const char* name, float y, float size, const char* colour,
                      float right = 380.0f) {
    // The parameter right is the edge where the figure ends, not its centre. A box 260 wide
    // centred at 380 - 130 = 250 ends at 380, and right alignment keeps the last digits in one
    // column whatever the length of the number.
    eng::GameObject* g = UiChild(panel, name);
    g->GetComponent<eng::RectTransform>()->Place({0.5f, 0.5f}, {right - 130.0f, y}, {260.0f, 90.0f});
    eng::Text* t = UiText(g, size, colour);
    t->alignment = eng::TextAnchor::MiddleRight;
    t->wrap = false;
    return t;
}

eng::Text* BillLabel(eng::GameObject* panel, const char* name, const std::string& text, eng::Vec2 at,
                     float width, float size, const char* colour) {
    // Here the x is the box's centre. The bill's labels use -190 with a width of 340, so they
    // begin at -360, level with the left edge of the plate rows.
    eng::GameObject* g = UiChild(panel, name);
    g->GetComponent<eng::RectTransform>()->Place({0.5f, 0.5f}, at, {width, 80.0f});
    eng::Text* t = UiText(g, size, colour);
    t->alignment = eng::TextAnchor::MiddleLeft;
    t->wrap = false;
    t->text = text;
    return t;
}

// Handed over from above with a little bounce; taken away downwards.
std::shared_ptr<const eng::AnimatorController> BillController() {
    static std::shared_ptr<const eng::AnimatorController> controller = [] {
        auto enter = Clip("BillEnter", 0.55f);
        enter->AddCurve("0", AnimProperty::LocalPosition, Interpolation::EaseOutBack)
            .Key(0.0f, Vec2{0.0f, kBillHidden})
            .Key(0.55f, Vec2{0.0f, kBillRest});
        enter->AddEvent(0.55f, game::messages::OnAnimationEnd);
        auto shown = Clip("BillShown", 0.1f);
        shown->AddCurve("0", AnimProperty::LocalPosition).Key(0.0f, Vec2{0.0f, kBillRest});
        auto exit = Clip("BillExit", 0.45f);
        exit->AddCurve("0", AnimProperty::LocalPosition, Interpolation::EaseInOut)
            .Key(0.0f, Vec2{0.0f, kBillRest})
            .Key(0.45f, Vec2{0.0f, -kBillHidden});
        auto hidden = Clip("BillHidden", 0.1f);
        hidden->AddCurve("0", AnimProperty::LocalPosition).Key(0.0f, Vec2{0.0f, kBillHidden});
        auto c = std::make_shared<eng::AnimatorController>("Bill");
        c->AddBool(game::params::Enter);
        c->AddBool(game::params::Exit);
        c->AddState(game::states::Hidden, hidden);
        c->AddState(game::states::Enter, enter);
        c->AddState(game::states::Shown, shown);
        c->AddState(game::states::Exit, exit);
        c->AddTransition(game::states::Hidden, game::states::Enter).WhenBool(game::params::Enter, true);
        c->AddTransition(game::states::Enter, game::states::Shown).WithExitTime(1.0f);
        c->AddAnyStateTransition(game::states::Exit).WhenBool(game::params::Exit, true);
        return c;
    }();
    return controller;
}

// The bill: a paper slip that drops in from above and leaves downwards, in real time. The
// panel's children by index: 0 restart, 1 home, 2 share, 3 plates, 4 total, 5 best score; then
// the heading, the lines of the plate colours, the labels and the "new best" stamp.
void BuildBill(eng::GameObject* root) {
    root->madeWhenShown = true;  // its opener holds a picture
    root->AddComponent<eng::Canvas>()->sortingOrder = kBillOrder;
    root->AddComponent<eng::RectTransform>()->Stretch();
    eng::GameObject* panel = UiChild(root, "Panel");
    // The paper without its printed rules: it is made shorter for a bill of few lines, and rules
    // stretched with it would run into the heading.
    const eng::Sprite* sprite = eng::Sprites::Load("Sprites/Bill/PaperBody");
    const Vec2 size = sprite ? sprite->size * (ui::kPixelsPerUnit * kBillScale) : Vec2{840, 1280};
    panel->GetComponent<eng::RectTransform>()->Place({0.5f, 0.5f}, {0.0f, kBillHidden}, size);
    auto* img = panel->AddComponent<eng::Image>();
    img->sprite = sprite;
    img->raycastTarget = true;
    game::TextTable texts;
    texts.ParseDialogues("Text/UI_Text", "UI_ID");
    const char* kInk = "#2b2b2b";
    const char* kRed = "#c0392b";

    auto* view = root->AddComponent<game::BillView>();
    view->panel.Reset(panel);
    view->restart.Reset(AddButton(panel, "Restart", "Sprites/Interface/MenuButtons/Restart_NotPressed",
                                  {0.0f, -505.0f}, {190, 190}));
    view->home.Reset(AddButton(panel, "Home", "Sprites/Interface/MenuButtons/Home_NotPressed",
                               {-240.0f, -505.0f}, {160, 160}));
    view->share.Reset(AddButton(panel, "Share", "Sprites/Interface/MenuButtons/Share_NotPressed",
                                {240.0f, -505.0f}, {160, 160}));
    // The game-over mode gives each one its handler when the bill is shown.
    for (eng::Button* b : {view->restart.Get(), view->home.Get(), view->share.Get()})
        if (b) b->ReserveClickHandlers(1);
    constexpr float kPlatesY = -175.0f, kTotalY = -268.0f, kBestY = -360.0f;
    view->plates.Reset(BillFigure(panel, "Plates", kPlatesY, eng::Text::kBillSize, kInk));
    view->total.Reset(BillFigure(panel, "Total", kTotalY, eng::Text::kBillSize * 1.3f, kRed, 330.0f));
    view->best.Reset(BillFigure(panel, "Best", kBestY, eng::Text::kBillSize, kInk));

    eng::GameObject* title = UiChild(panel, "Heading");
    title->GetComponent<eng::RectTransform>()->Place({0.5f, 0.5f}, {0.0f, kHeadingY}, {kHeadingWidth, 84.0f});
    UiText(title, 72.0f, kRed)->text = texts.Get("bill_title");
    eng::GameObject* rules = UiChild(panel, "Rules");
    const eng::Sprite* rulesSprite = eng::Sprites::Load("Sprites/Bill/Rules");
    const float paperScale = ui::kPixelsPerUnit * kBillScale;
    const Vec2 rulesSize = rulesSprite ? rulesSprite->size * paperScale : Vec2{737.0f, 22.0f};
    rules->GetComponent<eng::RectTransform>()->Place(
        {0.5f, 0.5f}, {0.0f, size.y * 0.5f - kRulesBelowTop * paperScale}, rulesSize);
    rules->AddComponent<eng::Image>()->sprite = rulesSprite;
    view->rules.Reset(rules);

    for (int i = 0; i < game::BillView::kLines; ++i) {
        const float y = 405.0f - kLineStep * static_cast<float>(i);
        game::BillView::Line& line = view->lines[static_cast<size_t>(i)];
        eng::GameObject* row = UiChild(panel, "Line");
        row->GetComponent<eng::RectTransform>()->Place({0.5f, 0.5f}, {0.0f, y}, {720.0f, 88.0f});
        line.root.Reset(row);
        eng::GameObject* plate = UiChild(row, "Plate");
        plate->GetComponent<eng::RectTransform>()->Place({0.5f, 0.5f}, {-270.0f, 0.0f}, {150.0f, 75.0f});
        // Each line waits hidden with a dish and a count it may print, so rasterising ahead
        // makes every dish at the bill's size and the glyphs of its counts.
        static_assert(game::BillView::kLines == game::SushiFactory::kPrices.size());
        const std::string price = std::to_string(game::SushiFactory::kPrices[static_cast<size_t>(i)]);
        line.plate.Reset(AddImage(plate, ("Sprites/Dishes/" + price + "yen").c_str()));
        line.plate->preserveAspect = true;
        eng::GameObject* count = UiChild(row, "Count");
        count->GetComponent<eng::RectTransform>()->Place({0.5f, 0.5f}, {-40.0f, 0.0f}, {280.0f, 80.0f});
        line.count.Reset(UiText(count, eng::Text::kBillSize * 0.85f, kInk));
        line.count->alignment = eng::TextAnchor::MiddleLeft;
        line.count->wrap = false;
        eng::GameObject* sum = UiChild(row, "Sum");
        sum->GetComponent<eng::RectTransform>()->Place({0.5f, 0.5f}, {250.0f, 0.0f}, {260.0f, 80.0f});
        line.sum.Reset(UiText(sum, eng::Text::kBillSize * 0.85f, kInk));
        line.sum->alignment = eng::TextAnchor::MiddleRight;
        line.sum->wrap = false;
        line.count->text = "0 × " + price;
        line.sum->text = price;
        row->SetActive(false);
    }
    // The tear line under the dishes, as a till prints it.
    eng::GameObject* rule = UiChild(panel, "Rule");
    rule->GetComponent<eng::RectTransform>()->Place({0.5f, 0.5f}, {0.0f, -112.0f}, {720.0f, 5.0f});
    rule->AddComponent<eng::Image>()->color = eng::Color::Hex("#2b2b2b");
    // One size for the three labels, in a box wide enough for the longest of every language.
    BillLabel(panel, "PlatesLabel", texts.Get("bill_plates"), {kLabelX, kPlatesY}, kLabelWidth, kLabelSize,
              kInk);
    BillLabel(panel, "TotalLabel", texts.Get("bill_total"), {kLabelX, kTotalY}, kLabelWidth, kLabelSize,
              kRed);
    BillLabel(panel, "BestLabel", texts.Get("bill_best"), {kLabelX, kBestY}, kLabelWidth, kLabelSize, kInk);
    // The currency stands beside the total, never inside its figure.
    BillLabel(panel, "Currency", "円", {378.0f, kTotalY - 6.0f}, 70.0f, eng::Text::kBillSize * 0.9f, kRed);

    // The "new best" stamp is pressed into the top corner, beside the heading, where it covers
    // no word, figure or button; its words stay inside the ring's inner circle.
    eng::GameObject* stamp = UiChild(panel, "NewBest");
    stamp->GetComponent<eng::RectTransform>()->Place({0.5f, 0.5f}, kStampAt, {kStampSize, kStampSize});
    AddImage(stamp, "Sprites/Bill/Stamp")->preserveAspect = true;
    stamp->transform().SetLocalRotation(-14.0f);
    eng::GameObject* word = UiChild(stamp, "Text");
    word->GetComponent<eng::RectTransform>()->Place({0.5f, 0.5f}, {0.0f, 0.0f}, kStampWords);
    eng::Text* mark = UiText(word, 34.0f, kRed);
    mark->wrap = true;
    mark->text = texts.Get("bill_new_best");
    stamp->SetActive(false);
    view->newBest.Reset(stamp);
    // The heading and the dish lines hang from the paper's top edge, the rest stands on its bottom
    // edge: a bill of few lines is made shorter and keeps no gap.
    const float half = size.y * 0.5f;
    for (size_t i = 0; i < panel->childCount(); ++i) {
        auto* rt = panel->GetChild(i)->GetComponent<eng::RectTransform>();
        const Vec2 at = rt->anchoredPosition();
        const bool top = at.y > kTopBlockBelow;
        rt->Place({0.5f, top ? 1.0f : 0.0f}, {0.5f, 0.5f}, {at.x, top ? at.y - half : at.y + half},
                  rt->sizeDelta);
    }
    view->newBestScoreY = view->newBestPlatesY =
        stamp->GetComponent<eng::RectTransform>()->anchoredPosition().y;
    view->fullHeight = size.y;
    view->lineStep = kLineStep;

    auto* a = root->AddComponent<eng::Animator>();
    a->SetController(BillController());
    a->updateMode = eng::AnimatorUpdateMode::UnscaledTime;
    root->AddComponent<game::BillScript>();
}

// A marker for each plate the chef can have in the air at once, hidden until one is up there.
void BuildSkyMarkers() {
    eng::GameObject* root = eng::CreateGameObject("SkyMarkers");
    for (size_t i = 0; i < game::SkyMarkers::kMarkers; ++i) {
        eng::GameObject* marker = Child(root, "Marker");
        AddSprite(marker, "Sprites/Effects/SkyMarker", layout::kEffects);
        marker->SetActive(false);
    }
    root->AddComponent<game::SkyMarkers>();
}

// The camera sits still; when the table lands it shakes briefly and settles back.
eng::GameObject* BuildMainCamera() {
    eng::GameObject* cam = eng::CreateGameObject("Main Camera");
    cam->AddComponent<eng::CameraRig>();
    auto shake = Clip(game::states::CameraTrembling, 0.36f);
    shake->AddCurve("", AnimProperty::LocalPosition, Interpolation::EaseInOut)
        .Key(0.0f, Vec2{0.0f, 0.0f})
        .Key(0.04f, Vec2{0.0f, -0.11f})
        .Key(0.1f, Vec2{0.06f, 0.07f})
        .Key(0.16f, Vec2{-0.05f, -0.04f})
        .Key(0.23f, Vec2{0.03f, 0.025f})
        .Key(0.3f, Vec2{-0.012f, -0.01f})
        .Key(0.36f, Vec2{0.0f, 0.0f});
    auto c = std::make_shared<eng::AnimatorController>("MainCamera");
    c->AddState(game::states::Still);
    c->AddState(game::states::CameraTrembling, shake);
    c->SetDefaultState(game::states::Still);
    c->AddTransition(game::states::CameraTrembling, game::states::Still).WithExitTime(1.0f);
    cam->AddComponent<eng::Animator>()->SetController(c);
    cam->AddComponent<game::ScalableCamera>();
    return cam;
}

}  // namespace

// Physics and picture are split: the root carries the box, the body and TeaCup, while the clips
// rotate only the child "Cup". The cup can therefore tip and wobble without tilting its collider.
eng::GameObject* BuildTeaCup() {
    eng::GameObject* root = eng::CreateGameObject("TeaCup");
    root->transform().SetPosition(layout::kTeaCup);
    root->layer = kCupLayer;
    eng::GameObject* cup = Child(root, "Cup");
    AddSprite(cup, "Sprites/Scene/TeaCup", layout::kTeaCupOrder);
    eng::GameObject* steam = Child(root, "Steam", {-0.05f, 0.45f});
    auto* ps = steam->AddComponent<eng::ParticleSystem>(12);
    ps->sprite = eng::Sprites::Load("Sprites/Effects/Steam");
    ps->shape = eng::ParticleSystem::Shape::Cone;
    ps->angle = 10.0f;
    // At 1.6 puffs a second, each living at most 1.9 seconds, about three are in the air at once.
    ps->rateOverTime = 1.6f;
    ps->startLifetime = {1.4f, 1.9f};
    ps->startSpeed = {0.15f, 0.25f};
    ps->startSize = {0.22f, 0.3f};
    ps->startColor = {1.0f, 1.0f, 1.0f, 0.55f};
    ps->endSize = 1.6f;
    ps->sortingOrder = layout::kTeaCupOrder + 1;
    AddBox(root, {0.0f, 0.0f}, {0.62f, 0.72f});
    auto* body = root->AddComponent<eng::Rigidbody2D>();
    body->SetMass(0.4f);
    // Keeps the body upright when it lands, so all visible tilting comes from the clips.
    body->SetFreezeRotation(true);
    root->AddComponent<eng::Animator>()->SetController(CupController());
    root->AddComponent<game::TeaCup>();
    // The cup stands on the counter and falls back onto it after a jump.
    eng::GameObject* rest = eng::CreateGameObject("CupRest");
    rest->layer = kCupRestLayer;
    // A separate object, not a child, since a child would jump along with the cup. Its top lies
    // 0.45 - 0.08 = 0.37 below the cup's centre and the cup's box reaches 0.36 down, so the cup
    // starts just clear of it and settles by about 0.01.
    rest->transform().SetPosition(layout::kTeaCup + Vec2{0.0f, -0.45f});
    AddBox(rest, {0, 0}, {0.8f, 0.16f});
    return root;
}

void RegisterGameSceneContent() {
    eng::Prefabs::Register(game::templates::kDrinkText, BuildDrinkText);
    eng::Prefabs::Register(game::templates::kContinue, BuildContinue);
    eng::Prefabs::Register(game::templates::kBill, BuildBill);
}

void BuildGameScene() {
    // A game of its own from here: its random stream, its replay.
    game::GameRecorder::BeginGame();
    // The process-wide objects first: every component below may subscribe as it wakes.
    CreateSceneHosts();
    for (int other : {kItemLayer, kCupRestLayer}) eng::Physics2D::IgnoreLayerCollision(kItemLayer, other);
    eng::Physics2D::IgnoreLayerCollision(kCupLayer, kItemLayer);

    BuildMainCamera();
    BuildBackdrop();
    eng::GameObject* chef = BuildChef();
    BuildBelt();
    auto* factory = eng::CreateGameObject("SushiFactory")->AddComponent<game::SushiFactory>();
    eng::CreateGameObject("TouchController")->AddComponent<game::TouchController>();
    eng::GameObject* barRoot = BuildHungerBar();
    auto* stack = eng::CreateGameObject("DishStack")->AddComponent<game::DishStack>();
    auto* score = eng::CreateGameObject("ScoreTracker")->AddComponent<game::ScoreTracker>();
    eng::GameObject* cup = BuildTeaCup();
    eng::CreateGameObject("LevelUpBanner")->AddComponent<game::LevelUpBanner>();
    BuildFatalFugu();
    BuildSkyMarkers();
    eng::GameObject* audio = BuildAudioPlayer();
    eng::GameObject* tile = BuildPauseTile();
    eng::GameObject* pauseButton = BuildPauseButton();

    eng::GameObject* flowObj = eng::CreateGameObject("GameManager");
    auto* gm = flowObj->AddComponent<game::GameManager>();
    gm->hungerBar = barRoot->GetComponent<game::HungerBar>();
    gm->_sushiFactory = factory;
    gm->dishStack = stack;
    gm->chef = chef->GetComponent<game::ChefServeAnimationScript>();
    gm->pauseTile = tile ? tile->GetComponent<eng::Animator>() : nullptr;
    gm->teaCup = cup->GetComponent<game::TeaCup>();
    gm->audioPlayer = audio ? audio->GetComponent<game::AudioPlayer>() : nullptr;
    gm->ostMixer = eng::AudioMixer::Get("Music");
    gm->sfxMixer = eng::AudioMixer::Get("SFX");
    gm->score = score;
    if (tile) {
        // The mute buttons show the level they keep, from the scene's start on.
        auto showLevel = [](eng::Button* b, const eng::AudioMixer* mixer, const std::string& plain) {
            const bool muted = mixer && mixer->volumeDb() <= game::GameManager::kMutedDb;
            b->sprite = eng::Sprites::Load(kMenuButtons + plain + (muted ? "_Disabled" : ""));
        };
        if (auto* b = PauseTileButton(tile, pause::kHome)) b->AddClickHandler([gm] { gm->GoHome(); });
        if (auto* b = PauseTileButton(tile, pause::kMusic)) {
            showLevel(b, gm->ostMixer, "BGM_NotPressed");
            b->AddClickHandler([gm, b, showLevel] {
                gm->ToggleOSTAudio();
                showLevel(b, gm->ostMixer, "BGM_NotPressed");
            });
        }
        if (auto* b = PauseTileButton(tile, pause::kSfx)) {
            showLevel(b, gm->sfxMixer, "Audio_NotPressed");
            b->AddClickHandler([gm, b, showLevel] {
                gm->ToggleSFXAudio();
                showLevel(b, gm->sfxMixer, "Audio_NotPressed");
            });
        }
        if (auto* b = PauseTileButton(tile, pause::kResume))
            b->AddClickHandler([gm] { gm->TogglePauseMenu(); });
    }
    if (auto* b = PauseButtonOf(pauseButton)) b->AddClickHandler([gm] { gm->TogglePauseMenu(); });
    auto* flow = flowObj->AddComponent<eng::Animator>();
    flow->updateMode = eng::AnimatorUpdateMode::UnscaledTime;
    flow->SetController(game::GameFlowController());
}

}  // namespace content
