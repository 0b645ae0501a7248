/*
 * Checks how the advert script turns the notifications of a rewarded video into the game events
 * RewardVideoSeen and RewardVideoClosed, and how it loads the next video. The fixture hangs
 * listeners on both events before it creates the script's host, and its tests then start a game,
 * step frames until a video is ready, show it and compare the recorded order. The advert service,
 * the video mode and the network switch are global, so they are put back around each fixture test.
 * A second service answers from another thread, to prove that handling waits for the main thread's
 * next frame.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "game/core/EventManager.h"
#include "game/services/AdShowScript.h"
#include "platform/LocalAdOverlay.h"
#include "platform/LocalRewardedVideo.h"
#include "platform/Network.h"
#include "tests/support/CaseName.h"
#include "tests/support/GameWorld.h"

namespace {

using platform::LocalRewardedVideo;
using Mode = LocalRewardedVideo::Mode;

// Where and when the outcome events were heard.
struct Ear {
    // The three lists belong to the fixture and grow together in Hear, so the entries at one index
    // describe the same event.
    std::vector<std::string>* log;
    std::vector<std::thread::id>* threads;
    std::vector<int64_t>* frames;
    std::string name;
    void Hear(const game::Payload&) {
        log->push_back(name);
        threads->push_back(std::this_thread::get_id());
        frames->push_back(eng::Time::frameCount);
    }
};

class AdShowScriptTest : public test::GameWorld {
  protected:
    // The mode and the offline switch are static and could carry over from an earlier test. The
    // listeners go in before the host exists, so nothing it announces can be missed.
    void SetUp() override {
        GameWorld::SetUp();
        platform::Ads::Reset();
        LocalRewardedVideo::SetMode(Mode::Reward);
        platform::Network::SetOffline(false);
        for (const char* n : {"RewardVideoSeen", "RewardVideoClosed"}) {
            // Each Ear is allocated on its own because the listener is bound to its address, which
            // has to stay the same when the vector grows.
            _ears.push_back(std::make_unique<Ear>(Ear{&order, &threads, &frames, n}));
            game::EventManager::ListenUntyped(game::EventName{n},
                                              game::Listener::Of<&Ear::Hear>(_ears.back().get()));
        }
        ads = game::AdShowScript::CreateHost();
        Step();
    }
    // The world goes before the advert service, so the script is no longer there when the service
    // is reset.
    void TearDown() override {
        GameWorld::TearDown();
        platform::Ads::Reset();
        LocalRewardedVideo::SetMode(Mode::Reward);
        platform::Network::SetOffline(false);
    }

    // The cast is unchecked, so this may be called only while the installed service is a
    // LocalAdService, not after a test has installed its own.
    LocalRewardedVideo& video() {
        return static_cast<platform::LocalAdService&>(platform::Ads::service()).video();
    }
    platform::LocalAdOverlay* overlay() const {
        // Kept hidden between adverts: only a shown one counts.
        eng::GameObject* g = eng::World::Get().Find("RewardedVideoOverlay");
        return g && g->activeSelf() ? g->GetComponent<platform::LocalAdOverlay>() : nullptr;
    }
    // What the game manager does when the game scene starts.
    void GameStarts() {
        ads->Initialize();
        ads->RequestRewardBasedVideo();
    }
    // Steps until the video is ready; the real seconds it took, or -1.
    float StepUntilLoaded(float limit = 10.0f) {
        // Measured on the unscaled clock, so the limit still runs out if a test has set the time
        // scale to zero.
        const double start = eng::Time::unscaledTime;
        while (!ads->rewardedVideoLoaded && eng::Time::unscaledTime - start < limit) Step();
        return ads->rewardedVideoLoaded ? static_cast<float>(eng::Time::unscaledTime - start) : -1.0f;
    }

    game::AdShowScript* ads = nullptr;
    std::vector<std::string> order;
    std::vector<std::thread::id> threads;
    std::vector<int64_t> frames;

  private:
    std::vector<std::unique_ptr<Ear>> _ears;
};

// The player watches to the end while the game is frozen for the continue offer.
TEST_F(AdShowScriptTest, WatchedToTheEndPaysThenClosesThenLoadsTheNext) {
    GameStarts();
    EXPECT_FALSE(ads->rewardedVideoLoaded);
    // A load can be noticed only on a frame boundary, so the measured time may be off by about a
    // frame; one and a half steps allow for that.
    EXPECT_NEAR(StepUntilLoaded(), LocalRewardedVideo::kLoadDelay, 1.5f * kStep);

    eng::Time::SetTimeScale(0.0f);
    const int64_t shownAt = eng::Time::frameCount;
    ads->UserOptToWatchAd();
    ASSERT_NE(overlay(), nullptr) << "the advert covers the screen";
    // The advert has to run to its end although the time scale is zero. The extra 0.2 s must stay
    // shorter than kLoadDelay, or the next video could already be loaded when its state is
    // compared with Loading below.
    StepSeconds(LocalRewardedVideo::kPlayLength + LocalRewardedVideo::kEndCardTime + 0.2f);

    ASSERT_EQ(order, (std::vector<std::string>{"RewardVideoSeen", "RewardVideoClosed"}));
    // The reward is announced in a later frame than the one that asked for the advert, not inside
    // UserOptToWatchAd.
    EXPECT_GT(frames[0], shownAt);
    EXPECT_EQ(overlay(), nullptr);
    EXPECT_EQ(video().state(), LocalRewardedVideo::State::Loading) << "the next video is on its way";
    EXPECT_FALSE(ads->rewardedVideoLoaded);
    EXPECT_GT(StepUntilLoaded(), 0.0f);
}

struct EarlyClose {
    const char* how;
    Mode mode;
    bool pressClose;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EarlyClose.
void PrintTo(const EarlyClose& c, std::ostream* os) {
    *os << c.how;
}

class AdShowScriptEarlyClose : public AdShowScriptTest, public ::testing::WithParamInterface<EarlyClose> {};

// Closing before the end, by the close button or as the "close" stand-in does, pays nothing.
TEST_P(AdShowScriptEarlyClose, ClosingEarlyAnnouncesOnlyTheClose) {
    LocalRewardedVideo::SetMode(GetParam().mode);
    GameStarts();
    ASSERT_GT(StepUntilLoaded(), 0.0f);
    ads->UserOptToWatchAd();
    StepSeconds(1.0f);
    if (GetParam().pressClose) overlay()->closeButton()->Click();
    // Waits beyond the full play length, so a reward that still came after the early close would
    // show up in the order.
    StepSeconds(LocalRewardedVideo::kPlayLength + 1.0f);
    EXPECT_EQ(order, std::vector<std::string>{"RewardVideoClosed"});
    EXPECT_EQ(overlay(), nullptr);
    // The first load is the one GameStarts asks for, the second follows the close without another
    // request from the test.
    EXPECT_EQ(video().loadsStarted(), 2);
}

INSTANTIATE_TEST_SUITE_P(Ways, AdShowScriptEarlyClose,
                         ::testing::Values(EarlyClose{"close button", Mode::Reward, true},
                                           EarlyClose{"close stand-in", Mode::Close, false}),
                         [](const auto& i) { return test::CaseName(i.param.how); });

// The offline case keeps Mode::Reward, so the missing network is the only thing that can make its
// load fail.
struct LoadFailure {
    const char* why;
    Mode mode;
    bool offline;
};

void PrintTo(const LoadFailure& c, std::ostream* os) {
    *os << c.why;
}

class AdShowScriptLoadFailure : public AdShowScriptTest, public ::testing::WithParamInterface<LoadFailure> {};

// A failed load is tried again 5 s of game time later, for as long as it takes; the retry waits
// while the game clock is stopped, and nothing can be shown meanwhile.
TEST_P(AdShowScriptLoadFailure, FailedLoadsAreRetriedOnTheGameClockUntilOneSucceeds) {
    LocalRewardedVideo::SetMode(GetParam().mode);
    platform::Network::SetOffline(GetParam().offline);
    GameStarts();
    // With a load delay D, the first load fails at D and its retry is due at D + 5 s. This step
    // ends at D + 0.1 s with one load started, the next at D + 5.1 s with two.
    StepSeconds(LocalRewardedVideo::kLoadDelay + 0.1f);
    EXPECT_EQ(video().loadsStarted(), 1);
    StepSeconds(game::AdShowScript::kRetryDelay);
    EXPECT_EQ(video().loadsStarted(), 2);
    EXPECT_FALSE(ads->rewardedVideoLoaded);

    ads->UserOptToWatchAd();
    EXPECT_EQ(overlay(), nullptr) << "nothing to show";

    // Frozen game: the pending retry waits.
    StepSeconds(LocalRewardedVideo::kLoadDelay + 0.1f);
    // The step before lets the second load fail, so a retry is already pending when the clock
    // stops. Three retry delays, 15 s, then pass without a third load.
    eng::Time::SetTimeScale(0.0f);
    StepSeconds(3.0f * game::AdShowScript::kRetryDelay);
    EXPECT_EQ(video().loadsStarted(), 2);
    eng::Time::SetTimeScale(1.0f);

    LocalRewardedVideo::SetMode(Mode::Reward);
    platform::Network::SetOffline(false);
    // The cause is gone but nothing asks for a load again, so the pending retry has to do it. The
    // limit covers one whole retry delay and the load, with one more load delay to spare.
    EXPECT_GT(StepUntilLoaded(game::AdShowScript::kRetryDelay + 2.0f * LocalRewardedVideo::kLoadDelay), 0.0f);
    EXPECT_EQ(video().loadsStarted(), 3);
    EXPECT_TRUE(order.empty());
}

INSTANTIATE_TEST_SUITE_P(Causes, AdShowScriptLoadFailure,
                         ::testing::Values(LoadFailure{"no fill", Mode::Fail, false},
                                           LoadFailure{"offline", Mode::Reward, true}),
                         [](const auto& i) { return test::CaseName(i.param.why); });

// A second game in the same run asks for a video again without a second set of handlers.
TEST_F(AdShowScriptTest, SecondGameRegistersNoSecondSetOfHandlers) {
    GameStarts();
    StepSeconds(0.5f);
    // Comes half a second into the first load. Handlers registered twice would put each name into
    // the order twice.
    GameStarts();
    ASSERT_GT(StepUntilLoaded(), 0.0f);
    ads->UserOptToWatchAd();
    StepSeconds(LocalRewardedVideo::kPlayLength + LocalRewardedVideo::kEndCardTime + 0.2f);
    EXPECT_EQ(order, (std::vector<std::string>{"RewardVideoSeen", "RewardVideoClosed"}));
}

TEST_F(AdShowScriptTest, FirstInstanceSurvivesSceneLoadsAndACopyRemovesItself) {
    // The scene makes a host of its own, so loading it brings a second AdShowScript up against the
    // first.
    eng::SceneManager::RegisterScene("AdTestScene", [] {
        game::EventManager::CreateHost();
        game::AdShowScript::CreateHost();
    });
    eng::SceneManager::LoadScene("AdTestScene");
    Step(2);
    EXPECT_EQ(game::AdShowScript::Instance, ads);
    std::vector<game::AdShowScript*> all;
    // Both kinds of root are searched, since a leftover copy could sit in the new scene or among
    // the objects that outlive scenes.
    for (auto& root : eng::World::Get().roots()) root->GetComponents(all);
    for (auto& root : eng::World::Get().persistentRoots()) root->GetComponents(all);
    EXPECT_EQ(all, std::vector<game::AdShowScript*>{ads});
}

// A service that answers from a thread of its own, as a real one does, when the test says so.
class ThreadedVideo final : public platform::IRewardedVideo {
  public:
    // Leaves the load open; it is answered when the test calls AnswerLoad.
    void LoadAd(const platform::AdRequest&, const std::string&) override {}
    bool IsLoaded() const override { return _loaded; }
    void Show() override { _showing = true; }
    // Joining before the return means the event has been raised by the time the test looks, so a
    // flag still unset proves the handling was deferred and not just late. It also lets the plain
    // bools be shared without a lock.
    void AnswerLoad() {
        std::thread([this] {
            _loaded = true;
            OnAdLoaded.Raise(*this, {});
        }).join();
    }
    void PlayToTheEnd() {
        std::thread([this] {
            OnAdOpening.Raise(*this, {});
            OnAdRewarded.Raise(*this, {"continue", 1.0});
            OnAdClosed.Raise(*this, {});
        }).join();
    }
    bool showing() const { return _showing; }

  private:
    bool _loaded = false;
    bool _showing = false;
};

class ThreadedService final : public platform::IAdService {
  public:
    void Initialize(const std::string&) override {}
    platform::IRewardedVideo& GetRewardedVideo() override { return video; }
    ThreadedVideo video;
};

TEST_F(AdShowScriptTest, NotificationsFromAnotherThreadAreHandledOnTheMainThreadNextFrame) {
    auto owned = std::make_unique<ThreadedService>();
    // Taken before the move; handing over the unique_ptr leaves the service and its video at the
    // same address.
    ThreadedVideo& fake = owned->video;
    platform::Ads::Install(std::move(owned));
    GameStarts();
    fake.AnswerLoad();
    EXPECT_FALSE(ads->rewardedVideoLoaded) << "not on the service's thread";
    Step();
    EXPECT_TRUE(ads->rewardedVideoLoaded);

    ads->UserOptToWatchAd();
    ASSERT_TRUE(fake.showing());
    fake.PlayToTheEnd();
    EXPECT_TRUE(order.empty());
    Step();
    ASSERT_EQ(order, (std::vector<std::string>{"RewardVideoSeen", "RewardVideoClosed"}));
    for (std::thread::id t : threads) EXPECT_EQ(t, std::this_thread::get_id());
}

}  // namespace

namespace {

// Each refused text must leave both values alone. The last one has a usable rewardedAdUnitId
// beside a numeric applicationId, so it shows that half a configuration is not taken over.
TEST(AdConfig, TheAccountValuesComeFromTheServiceConfigurationAndStayWhenItHasNone) {
    const std::string app = game::AdShowScript::appId, unit = game::AdShowScript::rewardedAdUnitId;
    for (const char* bad : {"", "not json", R"({"cloud":{}})", R"({"ads":{"applicationId":"a"}})",
                            R"({"ads":{"applicationId":7,"rewardedAdUnitId":"u"}})"}) {
        EXPECT_FALSE(game::AdShowScript::ParseConfig(bad)) << bad;
        EXPECT_EQ(game::AdShowScript::appId, app) << bad;
        EXPECT_EQ(game::AdShowScript::rewardedAdUnitId, unit) << bad;
    }
    EXPECT_TRUE(game::AdShowScript::ParseConfig(R"({"ads":{"applicationId":"a1","rewardedAdUnitId":"u1"}})"));
    EXPECT_EQ(game::AdShowScript::appId, "a1");
    EXPECT_EQ(game::AdShowScript::rewardedAdUnitId, "u1");
    // The values are static, and the next test compares the shipped file with them.
    game::AdShowScript::appId = app;
    game::AdShowScript::rewardedAdUnitId = unit;
}

TEST(AdConfig, TheShippedConfigurationHoldsTheBuildsValues) {
    std::ifstream in(std::string(SUSHI_SOURCE_DIR) + "/assets/Config/Services.json");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string app = game::AdShowScript::appId, unit = game::AdShowScript::rewardedAdUnitId;
    // The current values are copied first, because a successful parse overwrites them and the
    // comparison would then hold for whatever the file says.
    ASSERT_TRUE(game::AdShowScript::ParseConfig(text));
    EXPECT_EQ(game::AdShowScript::appId, app);
    EXPECT_EQ(game::AdShowScript::rewardedAdUnitId, unit);
}

}  // namespace
