#include <gtest/gtest.h>

#include "engine/assets/Prefabs.h"
#include "engine/core/World.h"
#include "engine/render/SpriteRenderer.h"
#include "game/core/Layout.h"
#include "game/core/Templates.h"
#include "game/dishes/Sushi.h"
#include "game/gamestate/DishStack.h"
#include "game/modes/TeaCup.h"
#include "tests/scenarios/GameScene.h"

namespace {

bool Overlap(const eng::Bounds& a, const eng::Bounds& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// Every sprite under g, at rest, as one box.
eng::Bounds SpriteBounds(eng::GameObject* g) {
    eng::Bounds all{{1e9f, 1e9f}, {-1e9f, -1e9f}};
    auto add = [&](auto&& self, eng::GameObject* o) -> void {
        if (auto* r = o->GetComponent<eng::SpriteRenderer>(); r && r->sprite) {
            const eng::Bounds b = r->bounds();
            all.min = {std::min(all.min.x, b.min.x), std::min(all.min.y, b.min.y)};
            all.max = {std::max(all.max.x, b.max.x), std::max(all.max.y, b.max.y)};
        }
        for (size_t i = 0; i < o->childCount(); ++i) self(self, o->GetChild(i));
    };
    add(add, g);
    return all;
}

// A price label starts where all of it stays in the view and under the bar, at every shape the
// game is checked at, wherever the plate is eaten.
TEST(PriceLabel, StaysInsideTheViewAndUnderTheBar) {
    struct View {
        float halfWidth, halfHeight;
    };
    const View views[] = {{2.8125f, 5.0f}, {2.8125f, 6.09f}, {3.75f, 5.0f}};
    const eng::Vec2 pieces[] = {{2.75f, -0.9f}, {-2.8f, -0.9f}, {0.0f, 0.55f}, {2.5f, 5.5f}, {-1.0f, 9.0f}};
    for (const View& v : views)
        for (eng::Vec2 p : pieces) {
            const eng::Vec2 lo{-v.halfWidth, -v.halfHeight}, hi{v.halfWidth, v.halfHeight};
            const eng::Vec2 at = game::Sushi::PriceLabelAt(p, lo, hi);
            EXPECT_GE(at.x - game::Sushi::kPriceLabelHalfWidth, lo.x) << p.x << "," << p.y;
            EXPECT_LE(at.x + game::Sushi::kPriceLabelHalfWidth, hi.x) << p.x << "," << p.y;
            EXPECT_LE(at.y + game::Sushi::kPriceLabelRise, hi.y - game::Sushi::kPriceLabelTopMargin);
        }
    // Where there is room, the label stays over its plate.
    const eng::Vec2 mid = game::Sushi::PriceLabelAt({0.0f, 0.55f}, {-2.8125f, -5.0f}, {2.8125f, 5.0f});
    EXPECT_FLOAT_EQ(mid.x, 0.08f);
    EXPECT_FLOAT_EQ(mid.y, 1.05f);
}

// The stacks stand where the portrait screen has them, and in a wider view as near its edges.
TEST(DishStacks, StandNearTheEdgesOfAnyView) {
    using game::DishStack;
    for (float half : {2.8125f, 2.2f}) {  // the reference 9:16 and a taller phone
        EXPECT_FLOAT_EQ(DishStack::StackX(-2.8f, half), -2.8f);
        EXPECT_FLOAT_EQ(DishStack::StackX(2.8f, half), 2.8f);
    }
    const float landscape = 5.0f * 1920.0f / 1080.0f;
    EXPECT_NEAR(landscape - DishStack::StackX(2.8f, landscape), 2.8125f - 2.8f, 1e-5f);
    EXPECT_FLOAT_EQ(DishStack::StackX(-2.8f, landscape), -DishStack::StackX(2.8f, landscape));
}

class Clearance : public test::GameScene {};

// The tea request, at the height of its breath, stands clear of the chef and over the counter.
TEST_F(Clearance, TeaRequestMissesTheChef) {
    eng::GameObject* chef = eng::World::Get().Find("Chef");
    ASSERT_NE(chef, nullptr);
    const eng::Bounds body = SpriteBounds(chef);
    const eng::Vec2 half = game::layout::kDrinkTextSize * (0.5f * 1.1f);
    const eng::Bounds request{game::layout::kDrinkText - half, game::layout::kDrinkText + half};
    EXPECT_FALSE(Overlap(body, request)) << "chef x " << body.min.x << ".." << body.max.x << ", request x "
                                         << request.min.x << ".." << request.max.x;
    EXPECT_LE(request.max.x, 2.8125f);  // inside the narrowest view
}

// Prices of plates caught in the air rise beside the chef, alternating sides, not over him.
TEST_F(Clearance, AirCatchPricesRiseBesideTheChef) {
    eng::GameObject* chef = eng::World::Get().Find("Chef");
    ASSERT_NE(chef, nullptr);
    const eng::Bounds body = SpriteBounds(chef);
    const eng::Vec2 lo{-2.8125f, -5.0f}, hi{2.8125f, 5.0f};
    for (eng::Vec2 caught : {eng::Vec2{0.3f, 3.5f}, eng::Vec2{-0.5f, 2.0f}, eng::Vec2{0.9f, 1.2f}}) {
        float sides[2];
        for (int n = 0; n < 2; ++n) {
            const eng::Vec2 at = game::Sushi::PriceLabelAt(game::Sushi::AirLabelPiece(caught, n), lo, hi);
            const eng::Bounds label{
                {at.x - game::Sushi::kPriceLabelHalfWidth, at.y},
                {at.x + game::Sushi::kPriceLabelHalfWidth, at.y + game::Sushi::kPriceLabelRise}};
            EXPECT_FALSE(Overlap(body, label))
                << "plate " << n << " caught at " << caught.x << "," << caught.y << ": chef x " << body.min.x
                << ".." << body.max.x << ", label x " << label.min.x << ".." << label.max.x;
            sides[n] = at.x;
        }
        EXPECT_LT(sides[0] * sides[1], 0.0f) << "one to each side";
    }
}

// The chef's speech box, at rest, leaves the tea cup and the centre plate of the lessons visible.
TEST_F(Clearance, SpeechBoxMissesTheCupAndThePlate) {
    eng::GameObject* box = eng::Prefabs::Instantiate(game::templates::kDiaologueBoxer);
    ASSERT_TRUE(box && box->childCount() > 0);
    box->GetChild(0)->transform().SetLocalPosition({0.0f, 0.0f});  // where it stops after sliding in
    const eng::Bounds paper = SpriteBounds(box->GetChild(0));
    auto* cup = dynamic_cast<game::TeaCup*>(gm->teaCup.Get());
    ASSERT_NE(cup, nullptr);
    EXPECT_FALSE(Overlap(paper, SpriteBounds(cup->gameObject())));
    game::Sushi* plate = gm->centerDish().Get();
    ASSERT_NE(plate, nullptr);
    EXPECT_FALSE(Overlap(paper, SpriteBounds(plate->plate())));
}

}  // namespace
