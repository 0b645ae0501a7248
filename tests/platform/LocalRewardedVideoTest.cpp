/*
 * Tests the local rewarded video on its own, without the game script on top. The fixture records
 * each notification as a word in one list, so a test can load, step frames, show and then compare
 * the whole sequence. A video goes from empty through loading and loaded to showing and back to
 * empty, and its answers arrive while frames are stepped. The later tests look at the overlay on
 * the screen: its reuse, its hold on the clocks, its touches, its picture and its words.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "platform/LocalAdOverlay.h"
#include "platform/LocalRewardedVideo.h"
#include "platform/Network.h"
#include "tests/support/GameWorld.h"
#include "tests/support/Screenshots.h"

namespace {

using platform::LocalRewardedVideo;
using State = LocalRewardedVideo::State;

class LocalRewardedVideoTest : public test::GameWorld {
  protected:
    void SetUp() override {
        GameWorld::SetUp();
        LocalRewardedVideo::SetMode(LocalRewardedVideo::Mode::Reward);
        platform::Network::SetOffline(false);
        // The handlers write to heard through this, which works because the video is a member of
        // the same fixture and does not outlive it.
        video.OnAdLoaded.Add(
            [this](platform::IRewardedVideo&, const platform::AdEventArgs&) { heard.push_back("loaded"); });
        video.OnAdFailedToLoad.Add(
            [this](platform::IRewardedVideo&, const platform::AdFailedToLoadEventArgs&) {
                heard.push_back("failed");
            });
        video.OnAdOpening.Add(
            [this](platform::IRewardedVideo&, const platform::AdEventArgs&) { heard.push_back("opening"); });
        video.OnAdStarted.Add(
            [this](platform::IRewardedVideo&, const platform::AdEventArgs&) { heard.push_back("started"); });
        video.OnAdRewarded.Add(
            [this](platform::IRewardedVideo&, const platform::Reward&) { heard.push_back("rewarded"); });
        video.OnAdClosed.Add(
            [this](platform::IRewardedVideo&, const platform::AdEventArgs&) { heard.push_back("closed"); });
    }
    void TearDown() override {
        GameWorld::TearDown();
        platform::Network::SetOffline(false);
    }
    void Load() { video.LoadAd(platform::AdRequest{}, "unit"); }
    // Null means that no advert is on the screen, whether the overlay was never made or is only
    // hidden.
    platform::LocalAdOverlay* overlay() const {
        // Kept hidden between adverts: only a shown one counts.
        eng::GameObject* g = eng::World::Get().Find("RewardedVideoOverlay");
        return g && g->activeSelf() ? g->GetComponent<platform::LocalAdOverlay>() : nullptr;
    }

    LocalRewardedVideo video;
    std::vector<std::string> heard;
};

TEST(LocalRewardedVideoMode, ParsesTheCommandLineWords) {
    LocalRewardedVideo::Mode m = LocalRewardedVideo::Mode::Fail;
    EXPECT_TRUE(LocalRewardedVideo::ParseMode("reward", m));
    EXPECT_EQ(m, LocalRewardedVideo::Mode::Reward);
    EXPECT_TRUE(LocalRewardedVideo::ParseMode("close", m));
    EXPECT_EQ(m, LocalRewardedVideo::Mode::Close);
    EXPECT_TRUE(LocalRewardedVideo::ParseMode("fail", m));
    EXPECT_EQ(m, LocalRewardedVideo::Mode::Fail);
    // The words are case-sensitive.
    EXPECT_FALSE(LocalRewardedVideo::ParseMode("Reward", m));
    EXPECT_EQ(m, LocalRewardedVideo::Mode::Fail);
}

// Only a video whose load has been answered can be shown; a newer load answers for both.
TEST_F(LocalRewardedVideoTest, LoadedOnlyOnceItsAnswerHasArrived) {
    video.Show();
    EXPECT_EQ(overlay(), nullptr) << "nothing loaded, nothing shown";
    Load();
    StepSeconds(1.0f);
    Load();  // the game scene started again
    // With a load delay D, the first load would have been answered at D. This step ends at 1.0 + D
    // - 0.1 = D + 0.9 s, past that moment, so an empty list shows that the first load was dropped
    // and the wait began again.
    StepSeconds(LocalRewardedVideo::kLoadDelay - 0.1f);
    EXPECT_FALSE(video.IsLoaded());
    EXPECT_TRUE(heard.empty()) << "the first load was replaced";
    StepSeconds(0.2f);
    EXPECT_TRUE(video.IsLoaded());
    // One word for two loads: the replaced load gets no answer of its own.
    EXPECT_EQ(heard, std::vector<std::string>{"loaded"});
}

// The reason is told in the same text each time, whichever failure came before.
TEST_F(LocalRewardedVideoTest, AFailedLoadTellsWhy) {
    std::vector<std::string> reasons;
    // Added beside the fixture's handler, which keeps only the word and not the reason.
    video.OnAdFailedToLoad.Add([&](platform::IRewardedVideo&, const platform::AdFailedToLoadEventArgs& a) {
        reasons.push_back(a.message);
    });
    // The mode is still Reward here, so the network alone causes the first failure; the second has
    // the network back and fails by its mode.
    platform::Network::SetOffline(true);
    Load();
    StepSeconds(LocalRewardedVideo::kLoadDelay + 0.1f);
    platform::Network::SetOffline(false);
    LocalRewardedVideo::SetMode(LocalRewardedVideo::Mode::Fail);
    Load();
    StepSeconds(LocalRewardedVideo::kLoadDelay + 0.1f);
    LocalRewardedVideo::SetMode(LocalRewardedVideo::Mode::Reward);
    EXPECT_EQ(reasons, (std::vector<std::string>{"network unreachable", "no fill"}));
    EXPECT_EQ(video.state(), State::Empty);
}

TEST_F(LocalRewardedVideoTest, ShowingTellsOpeningStartedRewardedClosedInThatOrder) {
    Load();
    StepSeconds(LocalRewardedVideo::kLoadDelay + 0.1f);
    // Drops the "loaded" of the load, so that the list holds only what showing brings.
    heard.clear();
    video.Show();
    EXPECT_TRUE(heard.empty()) << "answers come in a later frame";
    EXPECT_FALSE(video.IsLoaded()) << "used up while it shows";
    // Asked for while the advert is on, this load is ignored and not kept for later, which is why
    // the state is Empty at the end.
    Load();
    EXPECT_EQ(video.state(), State::Showing) << "no load while showing";
    StepSeconds(LocalRewardedVideo::kPlayLength + LocalRewardedVideo::kEndCardTime + 0.1f);
    EXPECT_EQ(heard, (std::vector<std::string>{"opening", "started", "rewarded", "closed"}));
    EXPECT_EQ(video.state(), State::Empty);
}

// The overlay is kept hidden between adverts; a second one plays from its start, pays again and
// holds the game's clocks only while it shows. Closing early the first time leaves nothing behind.
TEST_F(LocalRewardedVideoTest, ASecondAdvertPlaysAfreshOnTheKeptOverlay) {
    Load();
    StepSeconds(LocalRewardedVideo::kLoadDelay + 0.1f);
    video.Show();
    Step();
    ASSERT_NE(overlay(), nullptr);
    StepSeconds(1.0f);
    // Closed after 1 s, before the reward, so that a leftover time or a hold on the clocks would
    // be noticed in the second advert.
    overlay()->closeButton()->Click();
    Step();
    EXPECT_EQ(overlay(), nullptr);
    EXPECT_FALSE(eng::Time::IsHeld(eng::Time::Hold::Advert));
    Load();
    StepSeconds(LocalRewardedVideo::kLoadDelay + 0.1f);
    heard.clear();
    video.Show();
    Step();
    ASSERT_NE(overlay(), nullptr);
    EXPECT_TRUE(eng::Time::IsHeld(eng::Time::Hold::Advert));
    EXPECT_FALSE(overlay()->rewardEarned());
    // Only one frame has passed since Show, so a larger value would be time left over from the
    // first advert.
    EXPECT_LT(overlay()->elapsed(), 0.1f) << "starts from the beginning";
    StepSeconds(LocalRewardedVideo::kPlayLength + LocalRewardedVideo::kEndCardTime + 0.1f);
    EXPECT_EQ(heard, (std::vector<std::string>{"opening", "started", "rewarded", "closed"}));
    EXPECT_EQ(overlay(), nullptr);
    EXPECT_FALSE(eng::Time::IsHeld(eng::Time::Hold::Advert));
}

// The advert covers everything: a finger on it never reaches a button below.
TEST_F(LocalRewardedVideoTest, OverlayTakesEveryTouch) {
    Load();
    StepSeconds(LocalRewardedVideo::kLoadDelay + 0.1f);
    video.Show();
    Step();
    // The first point is the middle of the 1080 by 1920 screen, where no button may answer. The
    // second lies 100 units in from a corner, on the close button, the one the overlay does offer.
    eng::Button* top = eng::UISystem::Get().ButtonAt({540.0f, 960.0f});
    EXPECT_EQ(top, nullptr);
    EXPECT_EQ(eng::UISystem::Get().ButtonAt({1080.0f - 100.0f, 1920.0f - 100.0f}), overlay()->closeButton());
}

// Not a check: writes what the player sees half way through, for a person to look at.
TEST_F(LocalRewardedVideoTest, ScreenshotOfTheAdvert) {
    eng::RenderSystem render;
    ASSERT_TRUE(render.OpenHeadless(1080, 1920));
    // The world holds only a pointer to this local renderer, so it has to be removed again before
    // the test ends.
    eng::World::Get().AddSystem(&render);
    Load();
    StepSeconds(LocalRewardedVideo::kLoadDelay + 0.1f);
    video.Show();
    StepSeconds(2.3f);
    const std::string path = test::ScreenshotPath("advert_overlay.png");
    EXPECT_TRUE(render.Screenshot(path));
    eng::World::Get().RemoveSystem(&render);
    // Done here and not left to TearDown, because the renderer is destroyed at the end of this
    // body, before TearDown runs.
    eng::World::ResetAll();  // textures go before the renderer
}

}  // namespace

namespace {

// The advert says what the game gives it, counting down where its words put the seconds.
TEST_F(LocalRewardedVideoTest, TheAdvertSpeaksTheWordsItIsGiven) {
    // The words are static and shared by all adverts, so they are copied here and put back at the
    // end for the tests that follow.
    const platform::AdWords before = platform::LocalAdOverlay::words;
    platform::LocalAdOverlay::words.title = "Tout frais du tapis !";
    platform::LocalAdOverlay::words.rewardIn = "Récompense dans {n} s";
    Load();
    StepSeconds(LocalRewardedVideo::kLoadDelay + 0.1f);
    video.Show();
    Step();
    ASSERT_NE(overlay(), nullptr);
    // Gives "?" when the object or its text is missing, so the comparison fails with a readable
    // value instead of following a null pointer.
    auto text = [](const char* name) {
        eng::GameObject* g = eng::World::Get().Find(name);
        auto* t = g ? g->GetComponent<eng::Text>() : nullptr;
        return t ? t->text : std::string("?");
    };
    EXPECT_EQ(text("Title"), "Tout frais du tapis !");
    // rfind with position 0 can match only at the very start, so this checks the prefix and leaves
    // the number of seconds open.
    EXPECT_EQ(text("Status").rfind("Récompense dans ", 0), 0u) << text("Status");
    EXPECT_EQ(text("Status").find("{n}"), std::string::npos);
    platform::LocalAdOverlay::words = before;
}

}  // namespace
