#include <gtest/gtest.h>

#include "engine/render/RenderDevice.h"
#include "engine/render/SpriteRenderer.h"
#include "tests/engine/anim/AnimTestSupport.h"
#include "tests/engine/render/RenderFixture.h"

namespace {

using animtest::Clip;
using eng::AnimProperty;
using eng::Vec2;

// Sprites that animations grow, on a headless renderer at the reference size.
class GrowthRasters : public animtest::AnimFixture {
  protected:
    void SetUp() override {
        AnimFixture::SetUp();
        eng::Camera::main().Reset();
        eng::Assets::SetRoots({test::TestDataDir()});
        eng::Sprites::Clear();
        ASSERT_TRUE(render.OpenHeadless(1080, 1920));
    }
    void TearDown() override {
        TestWorld::TearDown();  // objects go first: their textures belong to the renderer
        render.Close();
        eng::Sprites::Clear();
        eng::Camera::main().Reset();
    }
    // A sprite that an animation grows from `from` to `to` over a second.
    eng::SpriteRenderer* Growing(float from, float to) {
        eng::GameObject* go = Create("pop");
        go->transform().SetLocalScale({from, from});
        auto* r = go->AddComponent<eng::SpriteRenderer>();
        r->sprite = eng::Sprites::Load("Sprites/Test/Box71x62");
        auto pop = Clip("pop", 1.0f);
        pop->AddCurve("", AnimProperty::LocalScale).Key(0.0f, Vec2{from, from}).Key(1.0f, Vec2{to, to});
        auto c = std::make_shared<eng::AnimatorController>();
        c->AddState("Pop", pop);
        Animate(go, c);
        return r;
    }
    eng::RenderSystem render;
};

// Made ahead: its present size and a few coarse steps up to the most it grows (not a raster per
// 1/32 octave); drawn through the whole growth, from its present size on, with none made in play.
TEST_F(GrowthRasters, AGrowthIsDrawnFromAFewStepsMadeAhead) {
    for (float from : {1.0f, 1.07f}) {
        eng::RenderDevice::FlushSpriteTextures();
        eng::SpriteRenderer* r = Growing(from, from * 1.6f);
        eng::DrawContext ctx = eng::DrawContext::OfMainCamera();
        ctx.prepareOnly = true;
        const uint64_t before = eng::RenderDevice::rasterCount();
        r->PrepareWorld(ctx);
        const uint64_t ahead = eng::RenderDevice::rasterCount() - before;
        EXPECT_GE(ahead, 2u) << from;
        EXPECT_LE(ahead, 5u) << from;  // 0.68 octave in quarter-octave steps, and its own size
        for (int i = 0; i < 70; ++i) {
            Step();
            render.DrawFrame();
        }
        EXPECT_NEAR(r->transform().localScale().x, from * 1.6f, 1e-3f) << from;
        EXPECT_EQ(eng::RenderDevice::rasterCount() - before, ahead) << from;
        eng::Destroy(r->gameObject());
        Step();
    }
}

}  // namespace
