#include <gtest/gtest.h>

#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Fonts.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UIFixture.h"

namespace {

using eng::GameObject;
using eng::Text;

class TextTest : public test::UIFixture {
  protected:
    void SetUp() override {
        UIFixture::SetUp();
        if (eng::Fonts::path().empty()) GTEST_SKIP() << "no font with Japanese glyphs on this machine";
    }
};

TEST_F(TextTest, TextureIsKeptUntilTheTextOrItsSizeChanges) {
    auto* t = AddElement<Text>("caption", {0.0f, 0.0f}, {800.0f, 200.0f});
    t->text = "いただきます";
    render.DrawFrame();
    render.DrawFrame();
    EXPECT_EQ(t->rebuildCount(), 1);
    // Colour, fading and moving are applied when drawing.
    t->color = {1.0f, 0.5f, 0.0f, 0.5f};
    t->transform().SetLocalPosition({10.0f, 20.0f});
    t->transform().SetLocalScale({0.7f, 0.7f});
    render.DrawFrame();
    EXPECT_EQ(t->rebuildCount(), 1);
    // An outline is baked with the colours, once; fading the outlined text renders nothing again.
    t->outlineWidth = 4.0f;
    render.DrawFrame();
    EXPECT_EQ(t->rebuildCount(), 2);
    t->color.a = 0.2f;
    render.DrawFrame();
    EXPECT_EQ(t->rebuildCount(), 2);
    t->text = "Itadakimasu!";
    render.DrawFrame();
    EXPECT_EQ(t->rebuildCount(), 3);
    t->fontSize = Text::kScoreSize;
    render.DrawFrame();
    EXPECT_EQ(t->rebuildCount(), 4);
    // A bigger output renders at its own pixel size.
    ASSERT_TRUE(render.OpenHeadless(540, 960));
    render.DrawFrame();
    EXPECT_EQ(t->rebuildCount(), 5);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(TextTest, WrapsWithinItsWidthOrShrinksToFit) {
    const char* line = "おまかせでお願いします。 Chef's choice, please!";
    auto* wrapped = AddElement<Text>("wrapped", {0.0f, 400.0f}, {400.0f, 400.0f});
    wrapped->text = line;
    auto* single = AddElement<Text>("single", {0.0f, 0.0f}, {400.0f, 100.0f});
    single->text = line;
    single->wrap = false;
    auto* fitted = AddElement<Text>("fitted", {0.0f, -400.0f}, {400.0f, 100.0f});
    fitted->text = "Chef's choice, please!";
    fitted->wrap = false;
    fitted->shrinkToFit = true;
    render.DrawFrame();
    const eng::Vec2 w = wrapped->renderedSize(), s = single->renderedSize(), f = fitted->renderedSize();
    EXPECT_LE(w.x, 400.0f);
    EXPECT_GT(w.y, 1.5f * Text::kCaptionSize);  // more than one line
    EXPECT_GT(s.x, 400.0f);
    EXPECT_LT(s.y, 1.5f * Text::kCaptionSize);
    EXPECT_LE(f.x, 400.0f);
}

TEST_F(TextTest, OutsideACanvasItIsDrawnAmongTheSprites) {
    const eng::Sprite* box = eng::Sprites::Load("Sprites/Test/Box71x62");
    auto* back = Create("back")->AddComponent<eng::SpriteRenderer>();
    back->sprite = box;
    back->sortingOrder = 10;
    auto* front = Create("front")->AddComponent<eng::SpriteRenderer>();
    front->sprite = box;
    front->sortingOrder = 30;
    auto* price = Create("price")->AddComponent<Text>();
    price->text = "250";
    price->sortingOrder = 20;
    auto* onCanvas = AddElement<Text>("ui", {0.0f, 0.0f}, {200.0f, 100.0f});
    onCanvas->text = "UI";
    // With a RectTransform it wraps in its box, given in world hundredths.
    GameObject* boxed = Create("boxed");
    boxed->AddComponent<eng::RectTransform>()->sizeDelta = {150.0f, 300.0f};
    auto* note = boxed->AddComponent<Text>();
    note->text = "Chef's choice, please";
    note->sortingOrder = 40;
    render.DrawFrame();
    render.DrawFrame();
    const std::vector<eng::WorldDrawable*> order{back, price, front, note};
    EXPECT_EQ(render.lastDrawOrder(), order);
    EXPECT_EQ(price->rebuildCount(), 1);
    EXPECT_EQ(note->rebuildCount(), 1);
    EXPECT_LE(note->renderedSize().x, 150.0f);
    // 100 reference pixels per world unit: a 48 px caption is about half a unit tall.
    EXPECT_GT(price->renderedSize().y, 40.0f);
    EXPECT_LT(price->renderedSize().y, 80.0f);
    EXPECT_EQ(onCanvas->rebuildCount(), 1);  // drawn by the canvas instead
}

TEST_F(TextTest, EmptyTextDrawsNothing) {
    auto* t = AddElement<Text>("empty", {0.0f, 0.0f}, {200.0f, 100.0f});
    render.DrawFrame();
    EXPECT_EQ(t->rebuildCount(), 0);
    EXPECT_EQ(t->renderedSize(), (eng::Vec2{}));
}

}  // namespace
