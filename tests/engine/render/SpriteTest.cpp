#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/SpriteRenderer.h"
#include "tests/engine/render/RenderFixture.h"

namespace {

using eng::SpriteRenderer;
using eng::Sprites;
using eng::Vec2;

class SpriteTest : public test::RenderFixture {
  protected:
    // A key that fails to load leaves the sprite null, and the missing-sprite test relies on
    // getting such a renderer back.
    SpriteRenderer* MakeRenderer(const char* key, int order = 0, const char* name = "s") {
        auto* r = Create(name)->AddComponent<SpriteRenderer>();
        r->sprite = Sprites::Load(key);
        r->sortingOrder = order;
        return r;
    }
};

TEST_F(SpriteTest, SizeComesFromTheSvgAtOneHundredUnitsPerWorldUnit) {
    const eng::Sprite* s = Sprites::Load("Sprites/Test/Box71x62");
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->size.x, 0.71f);
    EXPECT_FLOAT_EQ(s->size.y, 0.62f);
    EXPECT_EQ(s->pivot, (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(s->name(), "Box71x62");
    // Cached once: the same address for the whole run, with or without an extension.
    EXPECT_EQ(Sprites::Load("Sprites/Test/Box71x62"), s);
    // The extension plays no part in the lookup, so all these spellings must share one cache
    // entry. Comparing addresses proves that, where comparing sizes would not.
    EXPECT_EQ(Sprites::Load("Sprites/Test/Box71x62.png"), s);
    EXPECT_EQ(Sprites::Load("Sprites/Test/Box71x62.svg"), s);
}

TEST_F(SpriteTest, PivotAndViewBoxAreRead) {
    const eng::Sprite* p = Sprites::Load("Sprites/Test/Pennant");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pivot, (Vec2{0.5f, 0.0f}));
    const eng::Sprite* v = Sprites::FromSvg(
        "Gen/ViewBoxOnly", R"(<svg viewBox="0 0 250 40"><rect width="250" height="40"/></svg>)");
    ASSERT_NE(v, nullptr);
    // With no width or height given, the size comes from the viewBox: 250 x 40 at 100 units per
    // world unit is 2.5 x 0.4.
    EXPECT_FLOAT_EQ(v->size.x, 2.5f);
    EXPECT_FLOAT_EQ(v->size.y, 0.4f);
    // With neither a size nor a viewBox there is nothing to measure, so the result is null and not
    // a sprite of size zero.
    EXPECT_EQ(Sprites::FromSvg("Gen/NoSize", "<svg></svg>"), nullptr);
}

TEST_F(SpriteTest, MissingSpriteLogsOnceAndDrawsNothing) {
    EXPECT_EQ(Sprites::Load("Sprites/Nope/Nothing"), nullptr);
    EXPECT_EQ(Sprites::Load("Sprites/Nope/Nothing"), nullptr);
    // Counted before MakeRenderer asks for the same key a third time, so this covers just the two
    // loads above.
    EXPECT_EQ(warnings.size(), 1u);
    SpriteRenderer* r = MakeRenderer("Sprites/Nope/Nothing");
    EXPECT_EQ(r->sprite, nullptr);
    render.DrawFrame();
    EXPECT_TRUE(render.lastDrawOrder().empty());
    // Its bounds collapse onto its position.
    r->transform().SetPosition({1.0f, 2.0f});
    EXPECT_EQ(r->bounds().min, (Vec2{1.0f, 2.0f}));
    EXPECT_EQ(r->bounds().max, (Vec2{1.0f, 2.0f}));
}

TEST_F(SpriteTest, BoundsFollowPositionRotationScaleAndParent) {
    struct Case {
        const char* what;
        Vec2 pos;
        float rot;
        Vec2 scale;
        bool flip;
        const char* key;
        Vec2 min, max;
    };
    // Box71x62 is 0.71 x 0.62 around a centre pivot; the pennant is 0.4 x 1.0 from its foot.
    const Case cases[] = {
        {"plain", {1, 2}, 0, {1, 1}, false, "Sprites/Test/Box71x62", {0.645f, 1.69f}, {1.355f, 2.31f}},
        {"quarter turn",
         {0, 0},
         90,
         {1, 1},
         false,
         "Sprites/Test/Box71x62",
         {-0.31f, -0.355f},
         {0.31f, 0.355f}},
        {"scaled", {0, 0}, 0, {2, 0.5f}, false, "Sprites/Test/Box71x62", {-0.71f, -0.155f}, {0.71f, 0.155f}},
        {"foot pivot", {0, -1}, 0, {1, 1}, false, "Sprites/Test/Pennant", {-0.2f, -1.0f}, {0.2f, 0.0f}},
        {"foot pivot upside down",
         {0, 0},
         180,
         {1, 1},
         false,
         "Sprites/Test/Pennant",
         {-0.2f, -1.0f},
         {0.2f, 0.0f}},
    };
    for (const Case& c : cases) {
        SpriteRenderer* r = MakeRenderer(c.key);
        r->flipX = c.flip;
        r->transform().SetPosition(c.pos);
        r->transform().SetLocalRotation(c.rot);
        r->transform().SetLocalScale(c.scale);
        const eng::Bounds b = r->bounds();
        EXPECT_NEAR(b.min.x, c.min.x, 1e-4f) << c.what;
        EXPECT_NEAR(b.min.y, c.min.y, 1e-4f) << c.what;
        EXPECT_NEAR(b.max.x, c.max.x, 1e-4f) << c.what;
        EXPECT_NEAR(b.max.y, c.max.y, 1e-4f) << c.what;
    }

    // 45 degrees: the square's corners reach out to half its diagonal.
    const eng::Sprite* sq = Sprites::FromSvg("Gen/Square", R"(<svg width="100" height="100"></svg>)");
    SpriteRenderer* r = MakeRenderer("Gen/Square");
    // Sets the sprite directly, so the check does not depend on Load finding a sprite that was
    // made by FromSvg.
    r->sprite = sq;
    r->transform().SetLocalRotation(45.0f);
    // The side is 1 world unit, so half the diagonal is 0.5 * sqrt(2), about 0.7071.
    EXPECT_NEAR(r->bounds().max.x, 0.70711f, 1e-4f);

    // A child inherits its parent's scale and position.
    eng::GameObject* parent = Create("parent");
    parent->transform().SetPosition({3.0f, 0.0f});
    parent->transform().SetLocalScale({2.0f, 2.0f});
    auto* child = Create("child", parent)->AddComponent<SpriteRenderer>();
    child->sprite = sq;
    child->transform().SetLocalPosition({0.5f, 0.0f});
    // The parent's scale applies to the child's offset as well as its size: the centre is 3 + 2 *
    // 0.5 = 4, and the half width 0.5 becomes 1, giving 3 to 5.
    EXPECT_NEAR(child->bounds().min.x, 3.0f, 1e-4f);
    EXPECT_NEAR(child->bounds().max.x, 5.0f, 1e-4f);
}

TEST_F(SpriteTest, FlipMirrorsAnOffCentrePivot) {
    const eng::Sprite* s =
        Sprites::FromSvg("Gen/Offset", R"(<svg width="100" height="100" data-pivot="0.25 0.5"></svg>)");
    SpriteRenderer* r = MakeRenderer("Gen/Offset");
    r->sprite = s;
    // A pivot at a quarter of the width leaves 0.25 to its left and 0.75 to its right. Flipping
    // mirrors about the pivot and not about the middle of the picture, so the two sides trade
    // places while the position stays.
    EXPECT_NEAR(r->bounds().min.x, -0.25f, 1e-5f);
    r->flipX = true;
    EXPECT_NEAR(r->bounds().min.x, -0.75f, 1e-5f);
    EXPECT_NEAR(r->bounds().max.x, 0.25f, 1e-5f);
}

TEST_F(SpriteTest, DrawOrderIsSortingOrderThenCreation) {
    SpriteRenderer* a = MakeRenderer("Sprites/Test/Box71x62", 61, "a");
    SpriteRenderer* b = MakeRenderer("Sprites/Test/Box71x62", 60, "b");
    SpriteRenderer* c = MakeRenderer("Sprites/Test/Box71x62", 61, "c");
    SpriteRenderer* d = MakeRenderer("Sprites/Test/Box71x62", -5, "d");
    SpriteRenderer* hidden = MakeRenderer("Sprites/Test/Box71x62", 0, "hidden");
    // The next three renderers drop out in different ways: component disabled, object inactive,
    // and alpha zero. Their order 0 would put them between d and b if one were drawn.
    hidden->SetEnabled(false);
    SpriteRenderer* inactive = MakeRenderer("Sprites/Test/Box71x62", 0, "inactive");
    inactive->gameObject()->SetActive(false);
    SpriteRenderer* clear = MakeRenderer("Sprites/Test/Box71x62", 0, "clear");
    clear->color.a = 0.0f;

    render.DrawFrame();
    // a and c tie at 61, and a comes first because it was created first. A tie broken in any other
    // way could make overlapping sprites swap places.
    const std::vector<eng::WorldDrawable*> expected{d, b, a, c};
    EXPECT_EQ(render.lastDrawOrder(), expected);

    // Changing the order later re-sorts; a destroyed renderer leaves the list.
    a->sortingOrder = -10;
    eng::Destroy(b->gameObject());
    Step();
    render.DrawFrame();
    // a moves from 61 to -10 and so passes d at -5; c keeps its 61 and ends up last.
    const std::vector<eng::WorldDrawable*> after{a, d, c};
    EXPECT_EQ(render.lastDrawOrder(), after);
}

TEST_F(SpriteTest, RasterisedOncePerScaleBucketAndAgainOnResize) {
    SpriteRenderer* r = MakeRenderer("Sprites/Test/Box71x62");
    const uint64_t before = eng::RenderDevice::rasterCount();
    render.DrawFrame();
    render.DrawFrame();
    // Two draws cost one raster: the second frame finds the texture of the first.
    EXPECT_EQ(eng::RenderDevice::rasterCount(), before + 1);
    // Shrinking reuses the full-size texture; growing needs a bigger one.
    r->transform().SetLocalScale({0.4f, 0.4f});
    render.DrawFrame();
    EXPECT_EQ(eng::RenderDevice::rasterCount(), before + 1);
    r->transform().SetLocalScale({2.0f, 2.0f});
    render.DrawFrame();
    EXPECT_EQ(eng::RenderDevice::rasterCount(), before + 2);
    // A new output size means a new pixels-per-unit.
    ASSERT_TRUE(render.OpenHeadless(540, 960));
    EXPECT_EQ(eng::Camera::main().pixelWidth, 540);
    r->transform().SetLocalScale({1.0f, 1.0f});
    render.DrawFrame();
    // Scale 1 on the halved output needs fewer pixels than the rasters made before, yet the count
    // still rises: textures made for the old output are not carried over to the new one.
    EXPECT_EQ(eng::RenderDevice::rasterCount(), before + 3);
}

// A sprite prepared on a hidden renderer is not rasterised again when a renderer shows it, nor
// is one shown sideways (its mirror image comes from the prepared raster).
TEST_F(SpriteTest, APreparedRasterIsNotMadeAgainWhenShown) {
    SpriteRenderer* pool = MakeRenderer("Sprites/Test/Box71x62", 0, "pool");
    // Inactive, so the draw below cannot account for a raster by way of this object; the one
    // counted next comes from PrepareRaster alone.
    pool->gameObject()->SetActive(false);
    const uint64_t before = eng::RenderDevice::rasterCount();
    pool->PrepareRaster(*Sprites::Load("Sprites/Test/Pennant"));
    EXPECT_EQ(eng::RenderDevice::rasterCount(), before + 1);
    MakeRenderer("Sprites/Test/Pennant", 0, "shown");
    SpriteRenderer* mirrored = MakeRenderer("Sprites/Test/Pennant", 0, "mirrored");
    mirrored->flipX = true;
    render.DrawFrame();
    // Two renderers drew the pennant, one of them flipped, and neither added to the count.
    EXPECT_EQ(eng::RenderDevice::rasterCount(), before + 1);
}

TEST_F(SpriteTest, RastersANewSceneDoesNotAskForAreDroppedAfterItsFirstFrames) {
    MakeRenderer("Sprites/Test/Box71x62", 0, "kept");
    SpriteRenderer* left = MakeRenderer("Sprites/Test/Pennant", 0, "left");
    render.drawEveryFrame = true;
    render.Render();
    ASSERT_EQ(eng::RenderDevice::spriteTextureCount(), 2u);
    const uint64_t before = eng::RenderDevice::rasterCount();
    // The next scene keeps only one of them; the other's raster goes once the scene has had
    // its frames.
    eng::Destroy(left->gameObject());
    eng::World::Get().FlushDestroyed();
    render.AfterSceneLoad();
    for (int i = 0; i < 29; ++i) render.Render();
    EXPECT_EQ(eng::RenderDevice::spriteTextureCount(), 2u);
    render.Render();
    EXPECT_EQ(eng::RenderDevice::spriteTextureCount(), 1u);
    render.Render();
    EXPECT_EQ(eng::RenderDevice::rasterCount(), before);  // the one in use was never rasterised again
    MakeRenderer("Sprites/Test/Pennant", 0, "again");
    render.Render();
    EXPECT_EQ(eng::RenderDevice::rasterCount(), before + 1);
}

// What a new scene hides (a menu waiting for later) is rasterised in the frames after it loads,
// and kept: showing it later rasterises nothing.
TEST_F(SpriteTest, HiddenSpritesOfANewSceneAreRasterisedBeforeTheyShow) {
    MakeRenderer("Sprites/Test/Box71x62", 0, "shown");
    SpriteRenderer* later = MakeRenderer("Sprites/Test/Pennant", 0, "later");
    later->gameObject()->SetActive(false);
    render.drawEveryFrame = true;
    const uint64_t before = eng::RenderDevice::rasterCount();
    render.AfterSceneLoad();
    render.Render();
    EXPECT_EQ(eng::RenderDevice::rasterCount(), before + 1);
    render.Render();
    EXPECT_EQ(eng::RenderDevice::rasterCount(), before + 2);
    for (int i = 0; i < 40; ++i) render.Render();
    later->gameObject()->SetActive(true);
    render.Render();
    EXPECT_EQ(eng::RenderDevice::rasterCount(), before + 2);
    EXPECT_EQ(eng::RenderDevice::spriteTextureCount(), 2u);
}

TEST_F(SpriteTest, RasterSizeMatchesTheScreen) {
    const eng::Sprite* s = Sprites::Load("Sprites/Test/Box71x62");
    // 192 pixels per world unit at the reference size: 0.71 units is about 136 pixels.
    const eng::SpriteTexture t = eng::RenderDevice::Get(*s, eng::Camera::main().pixelsPerUnit() / 100.0f);
    ASSERT_NE(t.texture, nullptr);
    // 0.71 * 192 is 136.32, so the width may be rounded either way or padded by a few pixels, but
    // must not fall short of 136.
    EXPECT_GE(t.width, 136);
    EXPECT_LE(t.width, 140);
}

// A soft picture's raster is the fraction it asks for, a side, whether asked for by scale or by
// size; a fraction out of range is refused and the picture is rasterised whole.
TEST_F(SpriteTest, ASoftPictureIsRasterisedAtTheFractionItAsksFor) {
    const char* kRect = R"(><rect width="200" height="100" fill="#80ff0000"/></svg>)";
    const eng::Sprite* half = Sprites::FromSvg(
        "Gen/SoftHalf", std::string(R"(<svg width="200" height="100" data-raster="0.5")") + kRect);
    ASSERT_NE(half, nullptr);
    EXPECT_FLOAT_EQ(half->rasterFraction, 0.5f);
    EXPECT_FLOAT_EQ(half->size.x, 2.0f);  // the world size is the picture's own
    const eng::SpriteTexture byScale = eng::RenderDevice::Get(*half, 1.0f, false, false);
    EXPECT_EQ(byScale.width, 100);
    EXPECT_EQ(byScale.height, 50);
    const eng::SpriteTexture bySize = eng::RenderDevice::GetSized(*half, 401, 201);
    EXPECT_EQ(bySize.width, 201);
    EXPECT_EQ(bySize.height, 101);
    for (const char* bad : {"0", "2", "x"}) {
        const std::string key = std::string("Gen/SoftBad") + bad;
        const eng::Sprite* s = Sprites::FromSvg(
            key, std::string(R"(<svg width="200" height="100" data-raster=")") + bad + "\"" + kRect);
        ASSERT_NE(s, nullptr) << bad;
        EXPECT_FLOAT_EQ(s->rasterFraction, 1.0f) << bad;
        EXPECT_EQ(eng::RenderDevice::Get(*s, 1.0f, false, false).width, 200) << bad;
    }
}

}  // namespace
