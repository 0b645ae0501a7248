#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "engine/assets/Assets.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/input/TextEntry.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/frontend/AudioPlayer.h"
#include "game/frontend/PortaScript.h"
#include "game/modes/BillScript.h"
#include "game/modes/BillView.h"
#include "game/modes/GameOverMode.h"
#include "game/persistence/CloudVariables.h"
#include "game/persistence/PlayConsoleManager.h"
#include "game/persistence/PrefsManager.h"
#include "platform/CloudStore.h"
#include "platform/LeaderboardOverlay.h"
#include "platform/LocalCloudGames.h"
#include "tests/engine/audio/AudioTestFiles.h"
#include "tests/scenarios/GameScene.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LocalCloud.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using game::CloudVariables;
using game::PlayConsoleManager;
using platform::LocalCloudGames;

// The real game scene with a local cloud of its own, signed in as alice unless told otherwise.
class Bill : public test::GameScene {
  protected:
    void SetUp() override {
        dir = test::UseLocalCloud("sushi-bill-", account);
        platform::CloudGames::Reset();
        CloudVariables::highscore = CloudVariables::highEatenDishes = 0;
        Seed();
        test::GameScene::SetUp();
        platform::LocalRewardedVideo::SetMode(platform::LocalRewardedVideo::Mode::Fail);
        for (int i = 0;
             i < 30 && !(PlayConsoleManager::Instance && PlayConsoleManager::Instance->isCloudDataLoaded);
             ++i)
            Step();
    }
    void TearDown() override {
        if (render) {
            eng::World::Get().RemoveSystem(render.get());
            render->Close();
        }
        test::GameScene::TearDown();
        platform::CloudGames::Reset();
        test::RemoveLocalCloud(dir);
    }
    // What the cloud and the device hold before the game starts.
    virtual void Seed() {}
    void StoreCloud(const std::string& text) {
        platform::CloudStore store;
        ASSERT_TRUE(store.Open(LocalCloudGames::options.cloudDir));
        int64_t v = 0;
        store.Commit("alice", "SavedGame", 0, text, v);
    }
    // Ends the meal with these plates eaten and waits for the bill to land.
    void EndWith(std::map<int, int> eaten) {
        for (auto& [price, count] : gm->_dishesEatenColors) count = 0;
        for (auto [price, count] : eaten) gm->_dishesEatenColors[price] = count;
        gm->TakeFirstAction();
        game::EventManager::TriggerEvent(game::events::NormalMode);
        Bar()->SetValue(0.0f);
        for (int i = 0;
             i < 600 && !(View() && View()->gameObject()->GetComponent<game::BillScript>()->entered()); ++i)
            Step();
        ASSERT_NE(View(), nullptr);
        Step(5);  // the cloud's answers
    }
    game::GameOverMode* Over() const { return gm->flow()->GetBehaviour<game::GameOverMode>(); }
    game::BillView* View() const { return Over() ? Over()->view() : nullptr; }
    std::string Text(const eng::Ref<eng::Text>& t) const { return t ? t->text : "?"; }
    int64_t Board(const char* board) {
        platform::CloudStore store;
        store.Open(LocalCloudGames::options.cloudDir);
        platform::CloudStore::Ranked r;
        bool found = false;
        store.RankOf(board, 0, "alice", r, found);
        return found ? r.value : -1;
    }
    std::string CloudText() { return test::CloudSaveText("alice"); }
    void Shot(const std::string& name, int width = 540, int height = 960) {
        if (render && shotWidth != width) {
            eng::World::Get().RemoveSystem(render.get());
            render->Close();
            render.reset();
        }
        if (!render) {
            render = std::make_unique<eng::RenderSystem>();
            render->OpenHeadless(width, height);
            shotWidth = width;
            eng::World::Get().AddSystem(render.get());
            Step();  // the screen's layout at its new size
        }
        render->DrawFrame();
        EXPECT_TRUE(render->Screenshot(test::ScreenshotPath(name)));
    }
    fs::path dir;
    std::string account = "alice";
    std::unique_ptr<eng::RenderSystem> render;
    int shotWidth = 0;
};

// The total is set as the bill opens and shrinks to fit its box, at sizes of the font not open
// yet: a window holds the bill's first picture until they are made, and drawing the bill as it
// comes in allocates nothing.
TEST_F(Bill, AWindowHoldsTheBillsFirstPictureForItsFiguresThenDrawsItWithoutAllocating) {
    render = std::make_unique<eng::RenderSystem>();
    ASSERT_TRUE(render->OpenHeadless(540, 960));
    render->drawEveryFrame = true;
    render->holdLoads = true;
    shotWidth = 540;
    for (int i = 0; i < 3; ++i) {
        Step();
        render->Render();  // the scene rasterised at this size
    }
    for (auto& [price, count] : gm->_dishesEatenColors) count = 0;
    gm->_dishesEatenColors[500] = 9999;  // seven digits
    gm->_dishesEatenColors[380] = 3;
    gm->TakeFirstAction();
    game::EventManager::TriggerEvent(game::events::NormalMode);
    Bar()->SetValue(0.0f);
    long allocations = 0;
    int held = 0, drawn = 0;
    // As a window's loop: a held frame neither steps nor draws anew.
    for (int i = 0; i < 900 && drawn < 90; ++i) {
        if (render->HoldFrame()) {
            ++held;
            continue;
        }
        Step();
        if (!View() || Text(View()->total).empty()) {
            render->Render();
            continue;
        }
        ++drawn;
        test::AllocationCounter counter;
        render->Render();
        allocations += counter.count();
    }
    EXPECT_EQ(Text(View()->total), "5000640");
    EXPECT_GT(held, 0);
    EXPECT_EQ(drawn, 90);
    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(View()->gameObject()->GetComponent<game::BillScript>()->entered());
}

TEST_F(Bill, ANewBestIsShownStoredAndReported) {
    // 3 × 100 + 2 × 250 + 1 × 500 = 1300, from 3 + 2 + 1 = 6 plates.
    EndWith({{100, 3}, {250, 2}, {500, 1}});
    EXPECT_EQ(Text(View()->plates), "6");
    EXPECT_EQ(Text(View()->total), "1300");
    EXPECT_EQ(Text(View()->best), "1300");
    EXPECT_TRUE(View()->newBest->activeSelf());
    EXPECT_EQ(Text(View()->lines[0].count), "3 × 100");
    EXPECT_EQ(Text(View()->lines[1].sum), "500");
    EXPECT_FALSE(View()->lines[3].root->activeSelf());
    EXPECT_FLOAT_EQ(eng::Time::timeScale(), 0.0f);
    // The fields are the account, the best total and the most plates, and the cloud gets the same
    // text.
    EXPECT_EQ(eng::PlayerPrefs::GetString("SavedGame"), "alice;1300;6");
    EXPECT_EQ(CloudText(), "alice;1300;6");
    EXPECT_EQ(Board("leaderboard_score"), 1300);
    EXPECT_EQ(Board("leaderboard_sushi_eaten"), 6);
    Shot("bill_new_best.png");
}

// The bill clears the bus to freeze the game, yet it sounds as it comes and its buttons click.
TEST_F(Bill, ItSoundsAsItComesAndItsButtonsAreHeard) {
    // Clips of known lengths in place of the built ones.
    test::TempDir sounds{"sushi-bill-sounds"};
    test::WriteWav(sounds.path() / "SFX/Bill.wav", 1.5);  // still sounding once the bill has landed
    test::WriteWav(sounds.path() / "SFX/Press_buttons.wav", 0.2);
    eng::Assets::SetRoots({SUSHI_SOURCE_DIR "/assets", sounds.path().string()});
    eng::AudioClip::UnloadAll();
    game::AudioPlayer* ap = gm->audioPlayer.Get();
    ap->billShown = eng::AudioClip::Load("SFX/Bill");
    ap->buttonPressed = eng::AudioClip::Load("SFX/Press_buttons");
    ASSERT_TRUE(ap->billShown && ap->buttonPressed);
    EndWith({{100, 1}});
    eng::AudioSource* effects = ap->effects.Get();
    ASSERT_NE(effects, nullptr);
    EXPECT_GE(effects->oneShotCount(), 1) << "the bill's own sound";
    EXPECT_FALSE(gm->audioPlayer->ost->isPlaying()) << "the music stays stopped";
    Step(120);  // the sound has rung out
    ASSERT_EQ(effects->oneShotCount(), 0);
    View()->share->Click();
    EXPECT_EQ(effects->oneShotCount(), 1) << "the click";
    View()->restart->Click();
    EXPECT_EQ(effects->oneShotCount(), 2);
    ap->billShown = ap->buttonPressed = nullptr;
    eng::AudioClip::UnloadAll();
}

// Where an element of the bill lies on the canvas, turned as it is drawn.
eng::Bounds CanvasBox(eng::GameObject* g) {
    const eng::UINode& n = g->GetComponent<eng::RectTransform>()->lastNode();
    eng::Bounds b{{1e9f, 1e9f}, {-1e9f, -1e9f}};
    for (eng::Vec2 c :
         {n.rectMin, n.rectMax, eng::Vec2{n.rectMin.x, n.rectMax.y}, eng::Vec2{n.rectMax.x, n.rectMin.y}}) {
        const eng::Vec2 p = n.ToCanvas(c);
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
    }
    return b;
}

bool Overlap(const eng::Bounds& a, const eng::Bounds& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// The "new best" stamp lies on the paper and covers no figure, label, line or button; the
// paper is as long as its lines, every word of it on the paper.
TEST_F(Bill, TheStampCoversNothingAndThePaperFitsItsLines) {
    EndWith({{100, 3}, {250, 2}});
    Step(60);
    Shot("bill_two_lines.png");
    game::BillView* v = View();
    ASSERT_TRUE(v->newBest->activeSelf());
    const eng::Bounds paper = CanvasBox(v->panel.Get());
    const eng::Bounds stamp = CanvasBox(v->newBest.Get());
    EXPECT_GE(stamp.min.x, paper.min.x);
    EXPECT_LE(stamp.max.x, paper.max.x);
    EXPECT_GE(stamp.min.y, paper.min.y);
    EXPECT_LE(stamp.max.y, paper.max.y);
    eng::GameObject* panel = v->panel.Get();
    for (size_t i = 0; i < panel->childCount(); ++i) {
        eng::GameObject* c = panel->GetChild(i);
        // The stamp is pressed over the printed rules as over the paper; it covers no word or button.
        if (c == v->newBest.Get() || c == v->rules.Get() || !c->activeSelf()) continue;
        const eng::Bounds box = CanvasBox(c);
        EXPECT_FALSE(Overlap(stamp, box)) << c->name;
        EXPECT_GE(box.min.y, paper.min.y) << c->name;
        EXPECT_LE(box.max.y, paper.max.y) << c->name;
    }
    EXPECT_LT(paper.max.y - paper.min.y, v->fullHeight) << "two lines, a shorter bill";
}

// One line: the paper is five lines shorter than a full bill, and between the line and the totals
// there is no more room than on a full bill; the heading stays above its rules, and they above the
// line.
TEST_F(Bill, APaperOfOneLineKeepsNoGap) {
    EndWith({{160, 4}});
    Step(60);
    Shot("bill_one_line.png");
    game::BillView* v = View();
    const eng::Bounds paper = CanvasBox(v->panel.Get());
    const float height = v->panel->GetComponent<eng::RectTransform>()->sizeDelta.y;
    EXPECT_FLOAT_EQ(height, v->fullHeight - static_cast<float>(game::BillView::kLines - 1) * v->lineStep);
    const float scale = (paper.max.y - paper.min.y) / height;  // canvas units per reference pixel
    const eng::Bounds line = CanvasBox(v->lines[0].root.Get());
    EXPECT_FALSE(v->lines[1].root->activeSelf());
    const eng::Bounds rules = CanvasBox(v->rules.Get());
    const eng::Bounds heading = CanvasBox(v->panel->FindChild("Heading"));
    const eng::Bounds tear = CanvasBox(v->panel->FindChild("Rule"));
    EXPECT_GT(heading.min.y, rules.max.y);
    EXPECT_GT(rules.min.y, line.max.y);
    EXPECT_GT(line.min.y, tear.max.y);
    EXPECT_LT(line.min.y - tear.max.y, 0.25f * v->lineStep * scale);
    EXPECT_GE(tear.min.y, paper.min.y);
}

// Cloud and device start with the same best: a total of 2000 and 10 plates.
class BillWithBest : public Bill {
    void Seed() override {
        StoreCloud("alice;2000;10");
        eng::PlayerPrefs::SetString("SavedGame", "alice;2000;10");
        eng::PlayerPrefs::SetInt("IsFirstTime", 0);
    }
};

TEST_F(BillWithBest, AnEqualTotalChangesNothing) {
    ASSERT_EQ(CloudVariables::highscore, 2000);
    // 4 × 500 only equals the 2000, and 4 plates are fewer than 10. A best has to be beaten, not
    // matched.
    EndWith({{500, 4}});
    EXPECT_EQ(Text(View()->total), "2000");
    EXPECT_EQ(Text(View()->best), "2000");
    EXPECT_FALSE(View()->newBest->activeSelf());
    EXPECT_EQ(Board("leaderboard_score"), 0);  // only what the start reported, before the merge
    EXPECT_EQ(CloudText(), "alice;2000;10");
    Shot("bill_no_best.png");
}

TEST_F(BillWithBest, MorePlatesAloneSavesAndReportsBoth) {
    // 11 × 100 = 1100 stays below 2000, but 11 plates beat 10. The two records are kept apart, so
    // the save joins the old total with the new count.
    EndWith({{100, 11}});
    EXPECT_EQ(Text(View()->best), "2000");
    EXPECT_TRUE(View()->newBest->activeSelf());
    EXPECT_EQ(CloudText(), "alice;2000;11");
    EXPECT_EQ(Board("leaderboard_score"), 2000);
    EXPECT_EQ(Board("leaderboard_sushi_eaten"), 11);
}

TEST_F(BillWithBest, RestartKeepsTheBestAndStartsAFreshGame) {
    EndWith({{500, 5}});
    View()->restart->Click();
    EXPECT_EQ(Over()->buttonClicked, "restart");
    View()->home->Click();  // too late: one way out
    EXPECT_EQ(Over()->buttonClicked, "restart");
    EXPECT_FLOAT_EQ(eng::Time::timeScale(), 1.0f);
    // A fresh game's manager may take the old one's memory: its life tells them apart.
    const eng::Ref<game::GameManager> old(gm);
    for (int i = 0; i < 600 && old; ++i) Step();
    ASSERT_FALSE(old);
    ASSERT_NE(game::GameManager::current, nullptr);
    // A restart loads a scene of the same name, so this alone would not show a fresh game; the old
    // manager's end above does.
    EXPECT_EQ(eng::SceneManager::activeSceneName(), "SampleScene");
    EXPECT_EQ(CloudVariables::highscore, 2500);
    // 5 × 500 = 2500 is a new best total, while 5 plates leave the stored 10 as it was.
    EXPECT_EQ(eng::PlayerPrefs::GetString("SavedGame"), "alice;2500;10");
}

TEST_F(BillWithBest, HomeFadesToTheTitle) {
    EndWith({{100, 1}});
    View()->home->Click();
    for (int i = 0; i < 600 && eng::SceneManager::activeSceneName() == "SampleScene"; ++i) Step();
    EXPECT_EQ(eng::SceneManager::activeSceneName(), "TestConcurrentAnimations");
    Step();
    EXPECT_NE(game::PortaScript::current, nullptr) << "the title's door, ready to open again";
    EXPECT_EQ(CloudVariables::highscore, 2000);
}

class BillSignedOut : public Bill {
    void Seed() override {
        account = "";
        // UseLocalCloud has already run with alice by now, so the option itself is emptied before
        // the scene can sign in.
        LocalCloudGames::options.account = "";
    }
};

TEST_F(BillSignedOut, ShareSignsInAndOpensTheLeaderboards) {
    ASSERT_FALSE(PlayConsoleManager::SignedIn());
    EndWith({{380, 2}});
    EXPECT_EQ(eng::PlayerPrefs::GetString("SavedGame"), ";760;2");
    LocalCloudGames::options.account = "alice";
    View()->share->Click();
    auto* board = platform::LeaderboardOverlay::current();
    ASSERT_NE(board, nullptr);
    Step(3);
    EXPECT_TRUE(PlayConsoleManager::SignedIn());
    for (int i = 0; i < 10; ++i) Step();
    // Signing in merged the values made signed out into alice's and reported them.
    board->ShowBoard(0);
    Step(2);
    EXPECT_EQ(board->own().account, "alice");
    EXPECT_EQ(Board("leaderboard_score"), 760);
    {
        // Other players on other devices, some better, so alice sits in the middle.
        platform::CloudStore store;
        ASSERT_TRUE(store.Open(LocalCloudGames::options.cloudDir));
        const char* names[] = {"kenji", "marie", "luca", "sofia", "hana", "otto",
                               "pablo", "yuki",  "ines", "tom",   "emi"};
        // The names their players typed, in the scripts a phone's keyboard has.
        const char* typed[] = {"Kenji",     "Marie-Hélène", "Лука Петров", "Σοφία", "김하나", "张伟",
                               "علي الحسن", "雪村ゆき",     "שרה כהן",     "देवांश",  "สมชาย"};
        int value = 2400;
        for (size_t i = 0; i < std::size(names); ++i) {
            store.ReportScore("leaderboard_score", names[i], value -= 170, platform::CloudStore::Now());
            store.SetName(names[i], typed[i]);
        }
    }
    board->ShowBoard(0);
    Step(2);
    EXPECT_EQ(board->own().rank, 10);
    ASSERT_EQ(board->entries().size(), 10u);
    EXPECT_EQ(board->entries()[1].name, "Marie-Hélène");
    Shot("leaderboards_en.png");
    Shot("leaderboards_en_1080.png", 1080, 1920);
    board->Page(1);
    Step(2);
    ASSERT_EQ(board->entries().size(), 2u);
    Shot("leaderboards_en_page2.png", 1080, 1920);
    board->Page(-1);
    Step(2);
    // The player renames themself as a keyboard would type it.
    board->BeginRename();
    for (int i = 0; i < 5; ++i) eng::TextEntry::Erase();
    eng::TextEntry::Type("Алиса");
    Step();
    EXPECT_EQ(board->draft(), "Алиса");
    Shot("leaderboards_renaming.png");
    eng::TextEntry::Submit();
    Step(3);
    EXPECT_EQ(platform::CloudGames::service().PlayerName(), "Алиса");
    eng::PlayerPrefs::SetString("language", "fr");
    board->Close();
    Step();
    PlayConsoleManager::ShowLeaderboards();
    Step(2);
    Shot("leaderboards_fr.png");
    eng::PlayerPrefs::SetString("language", "jp");
    board = platform::LeaderboardOverlay::current();
    board->Close();
    Step();
    PlayConsoleManager::ShowLeaderboards();
    Step(2);
    Shot("leaderboards_jp.png");
    Shot("leaderboards_jp_1080.png", 1080, 1920);
    BackKey();
    Step();
    EXPECT_EQ(platform::LeaderboardOverlay::current(), nullptr);
}

TEST_F(Bill, OfflineTheBillWorksAndTheBestStaysOnTheDevice) {
    eng::Application::SetOffline(true);
    EndWith({{200, 5}});
    EXPECT_EQ(Text(View()->best), "1000");
    // The best in memory rises even though the cloud cannot be reached.
    EXPECT_EQ(CloudVariables::highscore, 1000);
    // Signed in before going offline: the write goes to the cloud, fails, and falls back here.
    EXPECT_EQ(eng::PlayerPrefs::GetString("SavedGame"), "alice;1000;5");
}

class BillJapanese : public BillWithBest {};

TEST_F(BillJapanese, TheBillInJapanese) {
    eng::PlayerPrefs::SetString("language", "jp");
    // Six prices make a longer bill: 8 plates and 200 + 160 + 200 + 250 + 380 + 1000 = 2190, a new
    // best over 2000.
    EndWith({{100, 2}, {160, 1}, {200, 1}, {250, 1}, {380, 1}, {500, 2}});
    EXPECT_EQ(Text(View()->plates), "8");
    Shot("bill_jp.png");
}

}  // namespace
