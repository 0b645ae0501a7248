/*
 * Puts world sprites, lines, particles, world text and a canvas interface into one scene, then
 * renders it headless at two output sizes and checks that each PNG loads at the expected width and
 * that no warning was logged. Small builders make the repeated objects and hand back the component
 * a caller may still adjust. BuildShowcase puts them together and is registered as a scene, so it
 * runs through LoadScene and not in the fixture's SetUp. World objects are layered by
 * sortingOrder, while the interface hangs under a canvas that the scene makes itself.
 */
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/SceneManager.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Fonts.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UIFixture.h"

namespace {

using eng::Color;
using eng::GameObject;
using eng::Vec2;

const Color kInk = Color::Hex("#3b2314");
const Color kRice = Color::Hex("#fbf6ec");

// The position is local: with a parent it is an offset from that parent, without one it is a place
// in the world.
eng::SpriteRenderer* Sprite(const char* name, const char* key, Vec2 at, int order,
                            GameObject* parent = nullptr) {
    GameObject* g = eng::CreateGameObject(name, parent);
    g->transform().SetLocalPosition(at);
    auto* r = g->AddComponent<eng::SpriteRenderer>();
    r->sprite = eng::Sprites::Load(std::string("Sprites/Showcase/") + key);
    r->sortingOrder = order;
    return r;
}

// A plate with its sushi, as the counter shows them.
GameObject* Plate(const char* name, const char* sushi, Vec2 at, int order) {
    // The root carries no sprite, so turning or scaling it moves plate and piece as one. A plate
    // takes two sorting orders, its own and the next, which is why neighbours are spaced by two:
    // 70 and 71, 72 and 73, 74 and 75.
    GameObject* root = eng::CreateGameObject(name);
    root->transform().SetPosition(at);
    Sprite("piece", sushi, {0.0f, 0.22f}, order + 1, root);
    Sprite("plate", "Plate250", {0.0f, 0.0f}, order, root);
    return root;
}

// Reuses a RectTransform that is already there, so it can be called again on the same object to
// adjust its layout, as is done below for the dialogue line.
eng::RectTransform* Ui(GameObject* g) {
    auto* rt = g->GetComponent<eng::RectTransform>();
    return rt ? rt : g->AddComponent<eng::RectTransform>();
}

// The label fills its parent less the margins, so its size follows the parent's. Callers change
// alignment, position or size on the returned text afterwards; doing it earlier would be undone by
// the Stretch here.
eng::Text* Label(GameObject* parent, const char* text, float size, Color color, float outline = 0.0f) {
    GameObject* g = eng::CreateGameObject("label", parent);
    Ui(g)->Stretch(24.0f, 12.0f, 24.0f, 12.0f);
    auto* t = g->AddComponent<eng::Text>();
    t->text = text;
    t->fontSize = size;
    t->color = color;
    t->outlineWidth = outline;
    t->outlineColor = kInk;
    return t;
}

// The offset is counted from the bottom middle of the canvas. Buttons are 330 wide and set 345
// apart, which leaves a gap of 15 between them.
eng::Button* MakeButton(GameObject* canvas, const char* text, Vec2 at) {
    GameObject* g = eng::CreateGameObject("button", canvas);
    Ui(g)->Place({0.5f, 0.0f}, {0.5f, 0.0f}, at, {330.0f, 130.0f});
    auto* b = g->AddComponent<eng::Button>();
    b->sprite = eng::Sprites::Load("Sprites/Showcase/Button");
    eng::Text* t = Label(g, text, eng::Text::kCaptionSize, kRice, 3.0f);
    t->transform().SetLocalPosition({0.0f, 8.0f});
    // With wrapping off and shrinking on, a caption too long for the button gets smaller instead
    // of running onto a second line.
    t->wrap = false;
    t->shrinkToFit = true;
    return b;
}

// World sorting orders from back to front: room -20, counter 10, belt 50 and 51, belt plate from
// 60, resting plates from 70, flying plate from 90, grains 92, burst 95, smoke 96, price 97. A new
// object needs a number in the right gap.
void BuildShowcase() {
    // The room: a paper wall over a dark wooden floor, both plain world images.
    GameObject* wall = eng::CreateGameObject("wall");
    wall->transform().SetPosition({0.0f, 2.0f});
    // Outside a canvas the box is given in hundredths of a world unit, so the wall is 6 units wide
    // and 7 high.
    Ui(wall)->sizeDelta = {600.0f, 700.0f};
    wall->AddComponent<eng::Image>()->color = Color::Hex("#ead9b8");
    wall->GetComponent<eng::Image>()->sortingOrder = -20;
    GameObject* floor = eng::CreateGameObject("floor");
    floor->transform().SetPosition({0.0f, -3.3f});
    Ui(floor)->sizeDelta = {600.0f, 400.0f};
    auto* floorImage = floor->AddComponent<eng::Image>();
    floorImage->color = Color::Hex("#5e3b22");
    floorImage->sortingOrder = -20;

    Sprite("counter", "Counter", {0.0f, 0.2f}, 10);
    Plate("left", "Maguro", {-1.75f, 0.55f}, 70);
    Plate("centre", "Tamago", {0.0f, 0.55f}, 72);
    GameObject* right = Plate("right", "Maguro", {1.75f, 0.55f}, 74);
    right->transform().SetLocalRotation(-12.0f);
    GameObject* flying = Plate("flying", "Tamago", {1.0f, 2.3f}, 90);
    flying->transform().SetLocalRotation(35.0f);
    // The scale on the root also stretches the children's offsets: the piece sits 0.22 * 1.25 =
    // 0.275 units from the plate's centre, along the turned axis.
    flying->transform().SetLocalScale({1.25f, 1.25f});

    // The belt track and a plate riding it.
    auto* belt = eng::CreateGameObject("belt")->AddComponent<eng::LineRenderer>();
    belt->SetPositions({-3.0f, -0.9f}, {3.0f, -0.9f});
    belt->startWidth = belt->endWidth = 0.72f;
    belt->startColor = belt->endColor = kInk;
    belt->sortingOrder = 50;
    auto* track = eng::CreateGameObject("track")->AddComponent<eng::LineRenderer>();
    // The track lies inside the darker belt line and leaves a rim of it showing. The belt covers y
    // from -1.26 to -0.54 and the track from -1.14 to -0.58, so the rim is 0.12 below and 0.04
    // above.
    track->SetPositions({-3.0f, -0.86f}, {3.0f, -0.86f});
    track->startWidth = track->endWidth = 0.56f;
    track->startColor = Color::Hex("#8a5a32");
    track->endColor = Color::Hex("#c8894f");
    track->sortingOrder = 51;
    Plate("belt plate", "Maguro", {1.2f, -0.95f}, 60);

    // Eaten: a burst in the plate's price colour.
    auto* burst = eng::CreateGameObject("eaten")->AddComponent<eng::ParticleSystem>(32);
    burst->transform().SetPosition({0.0f, 0.8f});
    burst->looping = false;
    burst->rateOverTime = 0.0f;
    // With a rate of zero and no looping, these 28 particles at time zero are the whole effect.
    burst->AddBurst(0.0f, 28);
    burst->radius = 0.15f;
    burst->startSpeed = {1.5f, 3.5f};
    burst->startLifetime = {0.7f, 1.1f};
    burst->startSize = {0.1f, 0.22f};
    burst->gravityModifier = 0.5f;
    burst->startColor = {1.0f, 0.46f, 0.467f, 1.0f};
    burst->sortingOrder = 95;
    // Wasabi smoke rising from the left plate.
    auto* smoke = eng::CreateGameObject("smoke")->AddComponent<eng::ParticleSystem>(48);
    smoke->transform().SetPosition({-1.67f, 0.95f});
    smoke->shape = eng::ParticleSystem::Shape::Cone;
    smoke->angle = 18.0f;
    smoke->radius = 0.12f;
    // Unlike the two bursts this one keeps emitting: 14 a second living at most 1.8 seconds gives
    // about 25 puffs at a time.
    smoke->rateOverTime = 14.0f;
    smoke->startSpeed = {0.35f, 0.6f};
    smoke->startLifetime = {1.2f, 1.8f};
    smoke->startSize = {0.12f, 0.2f};
    smoke->endSize = 2.6f;
    smoke->startColor = {0.48f, 0.75f, 0.26f, 0.7f};
    smoke->sortingOrder = 96;
    // Rice grains thrown off the flying plate.
    auto* grains = eng::CreateGameObject("grains")->AddComponent<eng::ParticleSystem>(16);
    grains->transform().SetPosition({1.0f, 2.5f});
    grains->rateOverTime = 0.0f;
    grains->looping = false;
    grains->AddBurst(0.0f, 12);
    grains->startSpeed = {1.0f, 2.2f};
    grains->startSize = {0.18f, 0.24f};
    grains->startRotation = {0.0f, 360.0f};
    grains->startLifetime = 2.0f;
    grains->endColor = {1.0f, 1.0f, 1.0f, 0.6f};
    grains->gravityModifier = 0.3f;
    grains->sprite = eng::Sprites::Load("Sprites/Showcase/Grain");
    // Just above the flying plate, whose two sprites use 90 and 91.
    grains->sortingOrder = 92;

    // The price label floats in the world above the eaten plate.
    GameObject* priceObj = eng::CreateGameObject("price");
    priceObj->transform().SetPosition({0.08f, 1.25f});
    // No canvas above it and no RectTransform, so this text is sorted among the sprites by its
    // sortingOrder.
    auto* price = priceObj->AddComponent<eng::Text>();
    price->text = "250";
    price->fontSize = eng::Text::kBillSize;
    // The same values as the burst's startColor; change both together to keep them matched.
    price->color = {1.0f, 0.46f, 0.467f, 1.0f};
    price->outlineWidth = 4.0f;
    price->outlineColor = kInk;
    price->sortingOrder = 97;

    // The screen: score, hunger bar, a dialogue box and buttons.
    GameObject* canvas = eng::CreateGameObject("canvas");
    canvas->AddComponent<eng::Canvas>();

    GameObject* score = eng::CreateGameObject("score", canvas);
    // Anchored at the top middle, so negative y runs down from the top edge. The score takes 40 to
    // 150 and the hunger bar below starts at 170.
    Ui(score)->Place({0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -40.0f}, {800.0f, 110.0f});
    auto* scoreText = score->AddComponent<eng::Text>();
    scoreText->text = "12,340";
    scoreText->fontSize = eng::Text::kScoreSize;
    scoreText->color = kRice;
    scoreText->outlineWidth = 5.0f;
    scoreText->outlineColor = kInk;

    GameObject* bar = eng::CreateGameObject("hunger bar", canvas);
    Ui(bar)->Place({0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -170.0f}, {840.0f, 90.0f});
    auto* slider = bar->AddComponent<eng::Slider>();
    GameObject* back = eng::CreateGameObject("background", bar);
    Ui(back)->Stretch();
    auto* backImage = back->AddComponent<eng::Image>();
    backImage->sprite = eng::Sprites::Load("Sprites/Showcase/BarBack");
    GameObject* fill = eng::CreateGameObject("fill", bar);
    Ui(fill)->Stretch(20.0f, 16.0f, 20.0f, 16.0f);
    auto* fillImage = fill->AddComponent<eng::Image>();
    fillImage->sprite = eng::Sprites::Load("Sprites/Showcase/BarFill");
    GameObject* handleArea = eng::CreateGameObject("handle area", bar);
    // The same side margins as the fill, so the handle travels exactly the length the fill covers:
    // 840 - 40 = 800. At 6.5 out of 10 both stand at 0.65 of it, 520 from the left end.
    Ui(handleArea)->Stretch(20.0f, 0.0f, 20.0f, 0.0f);
    GameObject* handle = eng::CreateGameObject("handle", handleArea);
    auto* handleRt = Ui(handle);
    // The slider moves the handle by writing the x of both anchors, so the zeros are only a start.
    // The y of 0.5 keeps it on the bar's middle line.
    handleRt->anchorMin = {0.0f, 0.5f};
    handleRt->anchorMax = {0.0f, 0.5f};
    handleRt->sizeDelta = {96.0f, 96.0f};
    handle->AddComponent<eng::Image>()->sprite = eng::Sprites::Load("Sprites/Showcase/Handle");
    slider->background = backImage;
    slider->fill = fillImage;
    slider->handle = handleRt;
    // The maximum goes first because SetValue clamps into the current range; a smaller maximum
    // still in force would cut 6.5 down.
    slider->SetMaxValue(10.0f);
    slider->SetValue(6.5f);

    GameObject* panel = eng::CreateGameObject("dialogue", canvas);
    Ui(panel)->Place({0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 330.0f}, {940.0f, 330.0f});
    panel->AddComponent<eng::Image>()->sprite = eng::Sprites::Load("Sprites/Showcase/Panel");
    // The three labels all stretch over the same panel and are kept apart only by their alignment:
    // upper left, upper right and lower left.
    eng::Text* hello = Label(panel, "いただきます", eng::Text::kCaptionSize, kInk);
    hello->alignment = eng::TextAnchor::UpperLeft;
    hello->transform().SetLocalPosition({16.0f, -24.0f});
    eng::Text* latin = Label(panel, "Itadakimasu!", eng::Text::kCaptionSize, Color::Hex("#c0392b"));
    latin->alignment = eng::TextAnchor::UpperRight;
    latin->transform().SetLocalPosition({-16.0f, -24.0f});
    eng::Text* line =
        Label(panel, "おまかせでお願いします。お茶もどうぞ。 Chef's choice, and a cup of tea, please!",
              eng::Text::kDialogueSize, Color::Hex("#2b2b2b"));
    line->alignment = eng::TextAnchor::LowerLeft;
    line->transform().SetLocalPosition({16.0f, 40.0f});
    line->transform().SetLocalScale({1.0f, 1.0f});
    // On a stretched rect sizeDelta is relative to the parent, so the line gets 940 - 80 = 860 by
    // 330 - 120 = 210 to wrap in. This replaces the size that the margins in Label gave it.
    Ui(line->gameObject())->sizeDelta = {-80.0f, -120.0f};

    // One button for each look: normal, held down and not interactable. The pressed one is set
    // directly, as no touch is injected here.
    MakeButton(canvas, "スタート Start", {-345.0f, 110.0f});
    MakeButton(canvas, "押した Pressed", {0.0f, 110.0f})->SetPressed(true);
    MakeButton(canvas, "Off", {345.0f, 110.0f})->interactable = false;
}

class ShowcaseTest : public test::UIFixture {
  protected:
    void SetUp() override {
        // The base must run first, since it makes the canvas removed on the next line. The
        // inherited canvas pointer must not be used after that.
        UIFixture::SetUp();
        eng::World::Get().Destroy(canvas->gameObject());  // the scene brings its own
        eng::SceneManager::RegisterScene("RenderShowcase", BuildShowcase);
    }
};

TEST_F(ShowcaseTest, RendersHeadlessToPng) {
    eng::SceneManager::LoadScene("RenderShowcase");
    // Gives the bursts and the smoke time to spread. No step is taken between the two sizes, so
    // both pictures show the same moment.
    Step(30);
    // Both sizes have the same 9 to 16 shape, so the second is the same layout at half the scale.
    for (const Vec2 size : {Vec2{1080, 1920}, Vec2{540, 960}}) {
        ASSERT_TRUE(render.OpenHeadless(static_cast<int>(size.x), static_cast<int>(size.y)));
        const std::string path =
            OutputPath("sushi_showcase_" + std::to_string(static_cast<int>(size.x)) + ".png");
        // A picture left by an earlier run would otherwise let the load below succeed without a
        // new one being written.
        std::filesystem::remove(path);
        ASSERT_TRUE(render.Screenshot(path));
        SDL_Surface* png = IMG_Load(path.c_str());
        ASSERT_NE(png, nullptr) << path;
        EXPECT_EQ(png->w, static_cast<int>(size.x));
        SDL_FreeSurface(png);
    }
    // The message is only evaluated when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

}  // namespace
