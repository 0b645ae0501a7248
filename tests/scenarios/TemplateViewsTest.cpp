/*
 * Builds templates through the content and compares the parts named by each view with the children
 * at fixed positions. Make creates the object, the view is looked up on it, and At walks the
 * children independently of the view, so a part that was moved or wired to the wrong child shows
 * up as a mismatch. Reordering children in a builder therefore means updating the indices here.
 */
#include <gtest/gtest.h>

#include "content/Content.h"
#include "content/FrontendContent.h"
#include "engine/assets/Prefabs.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/core/LabelView.h"
#include "game/core/Templates.h"
#include "game/dishes/PaffeView.h"
#include "game/dishes/PlateView.h"
#include "game/frontend/PauseTileView.h"
#include "game/modes/ContinueView.h"
#include "game/modes/DialogBoxView.h"
#include "game/modes/NormalGameMode.h"
#include "tests/support/GameWorld.h"

namespace {

// The game reaches a template's parts only through the view its builder attaches; these check
// that each view names the parts where the documented child order has them.
class TemplateViewsTest : public test::GameWorld {
  protected:
    void SetUp() override {
        GameWorld::SetUp();
        // Must come before Make: a key the content has not registered instantiates to null.
        content::RegisterAll();
    }
    // Uses EXPECT because ASSERT cannot return from a function with a result. The failure names
    // the key, and the caller still has to cope with null.
    static eng::GameObject* Make(const eng::TemplateKey& key) {
        eng::GameObject* g = eng::Prefabs::Instantiate(key);
        EXPECT_NE(g, nullptr) << key.str();
        return g;
    }
    // Null for a missing parent or an index past the end, so nested calls such as At(At(box, 0),
    // 0) end in a failed comparison and not in a crash.
    static eng::GameObject* At(eng::GameObject* g, size_t i) {
        return g && i < g->childCount() ? g->GetChild(i) : nullptr;
    }
};

TEST_F(TemplateViewsTest, PlateAndBeltItemNameTheirPartsInChildOrder) {
    eng::GameObject* plate = Make(game::templates::kSushi);
    auto* pv = game::PlateView::Of(plate);
    ASSERT_NE(pv, nullptr);
    EXPECT_EQ(pv->piece.Get(), At(plate, 0));
    EXPECT_EQ(pv->plate.Get(), At(plate, 1));
    EXPECT_FALSE(pv->smoke) << "marks belong to a serving, not to the template";
    EXPECT_FALSE(pv->skull);
    // Asking for the other kind's part must give null, so code can tell a plate from a belt item
    // by the view it carries.
    EXPECT_EQ(game::PaffeView::PaffeOf(plate), nullptr) << "a plate is no belt item";

    eng::GameObject* item = Make(game::templates::kPaffe);
    auto* iv = game::PaffeView::Of(item);
    ASSERT_NE(iv, nullptr);
    // Fatal, because the lines below dereference both parts.
    ASSERT_TRUE(iv->paffe && iv->sparkles);
    EXPECT_EQ(iv->paffe->gameObject(), At(item, 0));
    EXPECT_EQ(iv->glow.Get(), At(item, 1));
    EXPECT_EQ(iv->sparkles->gameObject(), At(item, 2));
    EXPECT_EQ(game::PlateView::PieceOf(item), nullptr) << "a belt item is no plate";
}

TEST_F(TemplateViewsTest, ContinueOfferNamesItsPanelPartsAndTakesItsTimeFromTheMode) {
    eng::GameObject* offer = Make(game::templates::kContinue);
    auto* v = game::ContinueView::Of(offer);
    ASSERT_NE(v, nullptr);
    eng::GameObject* panel = At(offer, 0);
    EXPECT_EQ(v->panel.Get(), panel);
    ASSERT_TRUE(v->decline && v->watch && v->timeBar && v->countdown && v->countdownText);
    // The view names children 1 to 4 of the panel; child 0 is not checked here.
    EXPECT_EQ(v->decline->gameObject(), At(panel, 1));
    EXPECT_EQ(v->watch->gameObject(), At(panel, 2));
    EXPECT_EQ(v->timeBar->gameObject(), At(panel, 3));
    EXPECT_EQ(v->countdown.Get(), At(panel, 4));
    // The countdown's text sits on the countdown object itself, not on a child of it.
    EXPECT_EQ(v->countdownText->gameObject(), v->countdown.Get());
    EXPECT_FALSE(v->countdown->activeSelf()) << "shown only after the video";
    // Maximum and value both equal the mode's decision time, so the bar starts full and its value
    // can be read as seconds.
    EXPECT_FLOAT_EQ(v->timeBar->maxValue(), game::NormalGameMode::kDecisionSeconds);
    EXPECT_FLOAT_EQ(v->timeBar->value(), game::NormalGameMode::kDecisionSeconds);
}

TEST_F(TemplateViewsTest, PauseTileAndDialogueBoxNameTheirParts) {
    // This tile comes from its own build function and not from a template key, so Make and its
    // null check do not apply; the conditional below covers a null tile.
    eng::GameObject* tile = content::BuildPauseTile();
    auto* pv = tile ? tile->GetComponent<game::PauseTileView>() : nullptr;
    ASSERT_NE(pv, nullptr);
    eng::GameObject* board = At(tile, 0);
    EXPECT_EQ(pv->board.Get(), board);
    // Listed in child order: sfx is child 0 of the board, home 1, music 2 and resume 3. The index
    // in the message tells which one is out of place.
    const eng::Button* inOrder[] = {pv->sfx.Get(), pv->home.Get(), pv->music.Get(), pv->resume.Get()};
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_NE(inOrder[i], nullptr) << "button " << i;
        EXPECT_EQ(inOrder[i]->gameObject(), At(board, i)) << "button " << i;
    }

    eng::GameObject* box = Make(game::templates::kDiaologueBoxer);
    auto* dv = box ? box->GetComponent<game::DialogBoxView>() : nullptr;
    ASSERT_NE(dv, nullptr);
    EXPECT_EQ(dv->box.Get(), At(box, 0));
    ASSERT_TRUE(dv->text);
    // The text is the first child of the box, which is itself the first child of the root.
    EXPECT_EQ(dv->text->gameObject(), At(At(box, 0), 0));
}

// The three label templates share one shape, with the text two levels down at the first child of
// the first child, so TextOf can serve them all.
TEST_F(TemplateViewsTest, EveryFloatingLabelHandsOverItsText) {
    for (const eng::TemplateKey* key :
         {&game::templates::kSushiPriceText, &game::templates::kGlobalScore, &game::templates::kDrinkText}) {
        eng::GameObject* label = Make(*key);
        eng::Text* t = game::LabelView::TextOf(label);
        ASSERT_NE(t, nullptr) << key->str();
        EXPECT_EQ(t->gameObject(), At(At(label, 0), 0)) << key->str();
    }
}

}  // namespace
