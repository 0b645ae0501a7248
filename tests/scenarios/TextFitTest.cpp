/*
 * Builds the game's own views, puts the texts of the UI and chef tables into them language by
 * language, draws headless frames and measures the result. Boxes() pairs live text components with
 * the ids they show; the main test walks those pairs at two screen sizes and notes the ids it met,
 * so a text without a box is caught too. Two further tests compare the options' boxes with each
 * other and measure the bill's labels with shrinking off. The order matters: open the renderer,
 * instantiate, step the world, then draw, because sizes and positions are read from the last frame
 * drawn.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "content/Content.h"
#include "content/DeathScene.h"
#include "engine/anim/Animator.h"
#include "engine/assets/Prefabs.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Fonts.h"
#include "engine/ui/LineBreak.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/LabelView.h"
#include "game/core/Templates.h"
#include "game/frontend/OptionsMenuView.h"
#include "game/gamestate/LevelUpBanner.h"
#include "game/modes/BillView.h"
#include "game/modes/ContinueView.h"
#include "game/modes/DialogBoxView.h"
#include "game/modes/GameOverMode.h"
#include "game/modes/TutorialGameMode.h"
#include "game/persistence/TextTable.h"
#include "tests/support/GameWorld.h"

namespace {

// Every text of the two tables, in the six languages, laid out in the box the game shows it in:
// each line fits, and no Japanese line opens with a closing mark.
class TextFit : public test::GameWorld {
  protected:
    void SetUp() override {
        GameWorld::SetUp();
        // The skip returns from SetUp at once, so without a font neither content nor tables are
        // loaded. The test body is passed over, but TearDown still runs.
        if (eng::Fonts::path().empty()) GTEST_SKIP() << "no font with Japanese glyphs on this machine";
        content::RegisterAll();
        content::RegisterDeathScene();
        ui.ParseDialogues("Text/UI_Text", "UI_ID");
        chef.ParseDialogues("Text/DialoguesChef", "DIALOGUE_ID");
    }
    void TearDown() override {
        // The renderer is closed first, while the world whose objects it drew still stands.
        render.Close();
        GameWorld::TearDown();
    }
    // Every text shown, with the ids it shows.
    std::vector<std::pair<eng::Text*, std::vector<std::string>>> Boxes() {
        // The pointers belong to objects of the current world, so the list is good for as long as
        // those objects live. Containers are set to local position zero by hand, so where a text
        // is drawn does not depend on where its view would otherwise put it.
        std::vector<std::pair<eng::Text*, std::vector<std::string>>> boxes;
        // EXPECT and not ASSERT, because a failed ASSERT returns void and this lambda returns a
        // pointer. A missing object is reported by name here and yields null, which the ASSERT_NE
        // in the test then stops at.
        auto named = [](const char* name) {
            eng::GameObject* g = eng::World::Get().Find(name);
            EXPECT_NE(g, nullptr) << name;
            return g ? g->GetComponent<eng::Text>() : nullptr;
        };
        eng::GameObject* dialogue = eng::Prefabs::Instantiate(game::templates::kDiaologueBoxer);
        eng::Text* said = dialogue->GetComponent<game::DialogBoxView>()->text.Get();
        said->color.a = 1.0f;
        dialogue->GetComponent<eng::Animator>()->SetEnabled(false);  // it would keep the box off screen
        dialogue->GetChild(0)->transform().SetLocalPosition({0.0f, 0.0f});
        // This one box takes all of the chef's texts, so the longest of them in any language
        // decides whether it is large enough.
        boxes.push_back({said, chef.Ids()});
        eng::GameObject* options = eng::Prefabs::Instantiate(game::templates::kOptionsTile);
        options->GetChild(0)->transform().SetLocalPosition({0.0f, 0.0f});
        // Ids are not matched to their own captions: each caption box is tried with the whole
        // tit_op_ list, which asks more of a box than its own caption would.
        std::vector<std::string> captions;
        for (const std::string& id : ui.Ids())
            if (id.rfind("tit_op_", 0) == 0) captions.push_back(id);
        for (auto& caption : options->GetComponent<game::OptionsMenuView>()->captions)
            boxes.push_back({caption.Get(), captions});
        boxes.push_back(
            {game::LabelView::TextOf(eng::Prefabs::Instantiate(game::templates::kDrinkText)), {"gp_drink"}});
        boxes.push_back({game::LabelView::TextOf(eng::Prefabs::Instantiate(game::templates::kLevelUpBanner)),
                         {"gp_level_up"}});
        boxes.push_back({game::LabelView::TextOf(eng::Prefabs::Instantiate(game::templates::kFrenzyCallout)),
                         {"gp_frenzy"}});
        boxes.push_back({eng::Prefabs::Instantiate(game::templates::kTutorialSkip)
                             ->GetChild(0)
                             ->GetChild(0)
                             ->GetComponent<eng::Text>(),
                         {game::TutorialGameMode::kSkipTextId}});
        eng::GameObject* offer = eng::Prefabs::Instantiate(game::templates::kContinue);
        offer->GetComponent<game::ContinueView>()->panel->transform().SetLocalPosition({0.0f, 0.0f});
        boxes.push_back({named("Question"), {"gp_continue"}});
        eng::GameObject* bill = eng::Prefabs::Instantiate(game::templates::kBill);
        bill->GetComponent<game::BillView>()->panel->transform().SetLocalPosition({0.0f, 0.0f});
        // Switched on before its text is looked up below and drawn by the test.
        bill->GetComponent<game::BillView>()->newBest->SetActive(true);
        boxes.push_back({named("Heading"), {"bill_title"}});
        boxes.push_back({named("PlatesLabel"), {"bill_plates"}});
        boxes.push_back({named("TotalLabel"), {"bill_total"}});
        boxes.push_back({named("BestLabel"), {"bill_best"}});
        // Prompt has a descendant called Text as well, so the search starts from NewBest instead
        // of asking the world for that name.
        boxes.push_back({eng::World::Get().Find("NewBest")->FindChild("Text")->GetComponent<eng::Text>(),
                         {"bill_new_best"}});
        content::BuildDeathScene();
        boxes.push_back({named("Words"), {"go_gameover"}});
        eng::Text* prompt =
            eng::World::Get().Find("Prompt")->GetChild(0)->FindChild("Text")->GetComponent<eng::Text>();
        prompt->color.a = 1.0f;
        boxes.push_back({prompt, {"go_continue"}});
        return boxes;
    }
    game::TextTable ui, chef;
    eng::RenderSystem render;
};

TEST_F(TextFit, EveryTextFitsItsBoxInEveryLanguage) {
    ASSERT_TRUE(render.OpenHeadless(540, 960));
    auto boxes = Boxes();
    // Comes after Boxes(), so that the objects made there take part in the steps.
    Step(2);
    std::set<std::string> shown;
    // One 9:16 screen and one taller, 9:19.5. The same text objects serve both; just the renderer
    // is opened anew.
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{540, 960}, {1080, 2340}}) {
        ASSERT_TRUE(render.OpenHeadless(w, h));
        for (auto& [text, ids] : boxes) {
            ASSERT_NE(text, nullptr);
            auto* rt = text->gameObject()->GetComponent<eng::RectTransform>();
            ASSERT_NE(rt, nullptr);
            // With both anchors at one point, sizeDelta is the box's own size. With anchors apart
            // it would be a difference from the parent's size, and the comparisons below would
            // mean nothing.
            ASSERT_EQ(rt->anchorMin, rt->anchorMax) << text->gameObject()->name << ": a fixed box";
            const eng::Vec2 box = rt->sizeDelta;
            for (const std::string& id : ids) {
                shown.insert(id);
                for (const char* lang : game::TextTable::kLanguages) {
                    // The UI table wins if it has the id in this language; otherwise the id must
                    // be the chef's, which the next line makes sure of.
                    const game::TextTable& table = ui.Has(id, lang) ? ui : chef;
                    ASSERT_TRUE(table.Has(id, lang)) << id << "/" << lang;
                    // Compared before the assignment. If the text already reads the same, as when
                    // two languages share a word, a rebuild is not required, so the check after
                    // the frame is left out.
                    const bool same = text->text == table.Get(id, lang);
                    text->text = table.Get(id, lang);
                    // Read after the assignment and before the frame, so a higher count afterwards
                    // means that the frame laid out the new text. Without that, renderedSize()
                    // could still describe the previous language.
                    const int before = text->rebuildCount();
                    render.DrawFrame();
                    if (!same) {
                        ASSERT_GT(text->rebuildCount(), before) << id << "/" << lang << " was not drawn";
                    }
                    const eng::Vec2 size = text->renderedSize();
                    const std::string where = id + "/" + lang + " at " + std::to_string(w) + "x" +
                                              std::to_string(h) + ": \"" + text->lines() + "\"";
                    // A pixel of rounding either way.
                    const float slack = 2.0f * 1920.0f / static_cast<float>(h);
                    // The slack is in units of a canvas 1920 high and covers two pixels: 4 units
                    // at a height of 960, about 1.64 at 2340.
                    EXPECT_LE(size.x, box.x + slack) << where;
                    // Height is held to the box just for texts that shrink to fit; the others may
                    // run past it downwards, but not sideways.
                    if (text->shrinkToFit) {
                        EXPECT_LE(size.y, box.y + slack) << where;
                    }
                    if (std::string(lang) != "jp") continue;
                    // lines() gives the text as it was broken, with a newline between lines, so
                    // the first character of each piece is what opens a line on screen.
                    std::istringstream lines(text->lines());
                    for (std::string line; std::getline(lines, line);)
                        EXPECT_FALSE(eng::StartsWithClosingMark(line)) << where;
                }
            }
        }
    }
    // The leaderboard's words have no screen of their own yet; the stand-in advert's are laid out
    // by the platform's overlay, which sizes its texts to fit.
    for (const std::string& id : ui.Ids())
        if (id.rfind("lb_", 0) != 0 && id.rfind("ad_", 0) != 0) {
            // A new id in the UI table fails here until Boxes() lists a text for it, unless it
            // starts with one of the two prefixes left out above.
            EXPECT_TRUE(shown.count(id)) << id << " is shown nowhere here";
        }
    for (const std::string& id : chef.Ids()) EXPECT_TRUE(shown.count(id)) << id;
}

// Where a laid-out element lies on its canvas, as last drawn.
eng::Bounds CanvasBox(eng::GameObject* g) {
    // Needs a frame drawn beforehand, since lastNode() is what that frame left behind.
    const eng::UINode& n = g->GetComponent<eng::RectTransform>()->lastNode();
    const eng::Vec2 a = n.ToCanvas(n.rectMin), b = n.ToCanvas(n.rectMax);
    // The two corners are sorted on each axis, so min stays below max even if the mapping to the
    // canvas swaps them.
    return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

bool Overlap(const eng::Bounds& a, const eng::Bounds& b) {
    // The comparisons are strict, so boxes that merely share an edge do not overlap: 0 to 10 and
    // 10 to 20 pass, 0 to 11 and 10 to 20 fail.
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// No option's caption box touches another caption or any button; with every text fitting its
// box (above), no two words of the options run together in any language.
TEST_F(TextFit, OptionCaptionsNeverTouch) {
    ASSERT_TRUE(render.OpenHeadless(540, 960));
    eng::GameObject* options = eng::Prefabs::Instantiate(game::templates::kOptionsTile);
    options->GetChild(0)->transform().SetLocalPosition({0.0f, 0.0f});
    Step(2);
    // This frame fills in the nodes that CanvasBox() reads below.
    render.DrawFrame();
    auto* view = options->GetComponent<game::OptionsMenuView>();
    std::vector<std::pair<std::string, eng::Bounds>> boxes;
    for (auto& caption : view->captions)
        boxes.push_back(
            {"caption of " + caption->gameObject()->parent()->name, CanvasBox(caption->gameObject())});
    for (auto& button : view->buttons)
        boxes.push_back({button->gameObject()->name, CanvasBox(button->gameObject())});
    // These three have fields of their own in the view, so they are added to the list by hand.
    for (eng::Button* b : {view->facebook.Get(), view->twitter.Get(), view->instagram.Get()})
        boxes.push_back({b->gameObject()->name, CanvasBox(b->gameObject())});
    // Starting j at i + 1 takes each pair once and keeps a box from being compared with itself.
    // Buttons are compared with buttons too.
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE(Overlap(boxes[i].second, boxes[j].second))
                << boxes[i].first << " and " << boxes[j].first;
}

// The bill's three labels are printed at one size in every language: built at one size, each
// fits its box at that size, so none is ever shrunk.
TEST_F(TextFit, TheBillsLabelsShareOneSize) {
    ASSERT_TRUE(render.OpenHeadless(540, 960));
    eng::GameObject* bill = eng::Prefabs::Instantiate(game::templates::kBill);
    bill->GetComponent<game::BillView>()->panel->transform().SetLocalPosition({0.0f, 0.0f});
    Step(2);
    const std::pair<const char*, const char*> labels[] = {
        {"PlatesLabel", "bill_plates"}, {"TotalLabel", "bill_total"}, {"BestLabel", "bill_best"}};
    // The first label's size is the measure for the other two.
    const float size = eng::World::Get().Find("PlatesLabel")->GetComponent<eng::Text>()->fontSize;
    for (const auto& [name, id] : labels) {
        eng::Text* t = eng::World::Get().Find(name)->GetComponent<eng::Text>();
        EXPECT_FLOAT_EQ(t->fontSize, size) << name;
        // With shrinking on, a text too wide would be made smaller and pass. Off, renderedSize()
        // gives the width at the built size.
        t->shrinkToFit = false;
        const float box = t->gameObject()->GetComponent<eng::RectTransform>()->sizeDelta.x;
        for (const char* lang : game::TextTable::kLanguages) {
            t->text = ui.Get(id, lang);
            render.DrawFrame();
            // No slack is granted here, unlike in the test of all texts.
            EXPECT_LE(t->renderedSize().x, box) << name << "/" << lang;
        }
    }
}

}  // namespace
