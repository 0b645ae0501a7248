/*
 * Checks the fade that covers one scene, loads another beneath it and uncovers it again. The
 * fixture registers a tiny target scene whose one object counts FadeOutFinished, while the test's
 * own listener counts the same event from outside. A fader is made from its prefab, given colour,
 * speeds and target, and only then started. The tests then step frame by frame, timing the load
 * and the announcement on the unscaled clock.
 */
#include <gtest/gtest.h>

#include <string>

#include "content/FrontendContent.h"
#include "engine/assets/Prefabs.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/render/Graphic.h"
#include "game/core/EventManager.h"
#include "game/core/Templates.h"
#include "game/frontend/SceneFadeTransition.h"
#include "tests/support/CaseName.h"
#include "tests/support/GameWorld.h"

namespace {

constexpr const char* kTarget = "FadeTestTarget";

// Something the new scene builds that waits for the uncovering, as the game's flow does.
class WaitsForUncover : public eng::Behaviour {
  public:
    // Static because the scene builder makes the instances and a reload replaces them, so the
    // count has to outlive each one. It also means that an old and a new listener would add to the
    // same number.
    static inline int heard = 0;
    void Awake() override {
        game::EventManager::StartListening(game::events::FadeOutFinished,
                                           game::Listener::Of<&WaitsForUncover::Hear>(this));
    }
    void Hear(const game::Payload&) { ++heard; }
};

// Fade rates, not durations: a fade lasts 1 / speed seconds, so 5 covers in 0.2 s and 1 uncovers
// in a full second.
struct Speeds {
    float in;
    float out;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter when a
// case fails.
void PrintTo(const Speeds& s, std::ostream* os) {
    *os << "in " << s.in << ", out " << s.out;
}

class SceneFadeTest : public test::GameWorld {
  protected:
    void SetUp() override {
        GameWorld::SetUp();
        content::RegisterFrontendContent();
        eng::SceneManager::RegisterScene(kTarget, [] {
            // The host is made before the object that subscribes to the EventManager in its Awake.
            game::EventManager::CreateHost();
            eng::CreateGameObject("Flow")->AddComponent<WaitsForUncover>();
        });
        WaitsForUncover::heard = 0;
        Listen({"FadeOutFinished"});
    }

    // Returns the fader set up but not started, so the caller can take references to it first.
    game::SceneFadeTransition* Fader(eng::Color color, Speeds s) {
        eng::GameObject* f = eng::Prefabs::Instantiate(game::templates::kSceneFader);
        auto* fader = f->GetComponent<game::SceneFadeTransition>();
        fader->_color = color;
        fader->speedFadeIn = s.in;
        fader->speedFadeOut = s.out;
        fader->_targetScene = kTarget;
        return fader;
    }
};

class SceneFadeSpeeds : public SceneFadeTest, public ::testing::WithParamInterface<Speeds> {};

// The fade-in covers the old scene in length / speedFadeIn of real time, the target is loaded
// under a full cover, and the fade-out uncovers it in length / speedFadeOut before the
// announcement: all of it with the game clock stopped, as the death and home fades start.
TEST_P(SceneFadeSpeeds, CoversLoadsAndUncoversInRealTimeWithTheClockStopped) {
    const Speeds s = GetParam();
    const eng::Color purple{0.5f, 0.0f, 0.5f, 1.0f};
    eng::Ref<eng::GameObject> oldScene(Create("OldScene"));
    eng::Time::SetTimeScale(0.0f);
    game::SceneFadeTransition* fader = Fader(purple, s);
    // The fader and its cover go away during the run, so they are held by Ref, which reads as
    // empty afterwards, and not by raw pointer.
    eng::Ref<eng::GameObject> faderObj(fader->gameObject());
    eng::Ref<eng::Graphic> cover(fader->cover());
    fader->StartTransition();

    const double start = eng::Time::unscaledTime;
    double loadedAt = -1.0, finishedAt = -1.0;
    float alphaAtLoad = 0.0f;
    bool colourKept = true;
    // The cap of 600 frames turns a fade that never ends into a failed assertion below instead of
    // an endless loop.
    for (int i = 0; i < 600 && finishedAt < 0.0; ++i) {
        Step();
        // Taken only in the first frame that shows the target as active, since loadedAt is no
        // longer negative after that. The opacity is read in that same frame, before the
        // uncovering has had time to lower it.
        if (loadedAt < 0.0 && eng::SceneManager::activeSceneName() == kTarget) {
            loadedAt = eng::Time::unscaledTime - start;
            if (eng::Graphic* g = cover.Get()) alphaAtLoad = g->color.a;
            EXPECT_FALSE(oldScene) << "the old scene is gone once the target is loaded";
            EXPECT_EQ(Count("FadeOutFinished"), 0);
        }
        if (Count("FadeOutFinished") > 0) finishedAt = eng::Time::unscaledTime - start;
        if (eng::Graphic* g = cover.Get()) {
            colourKept =
                colourKept && g->color.r == purple.r && g->color.g == purple.g && g->color.b == purple.b;
        }
    }
    // Times are sampled once a frame, so each measurement may be off by about a step. The
    // tolerance is one and a half.
    const float frame = kStep * 1.5f;
    ASSERT_GE(loadedAt, 0.0) << "the target scene was never loaded";
    ASSERT_GE(finishedAt, 0.0) << "FadeOutFinished never came";
    EXPECT_NEAR(loadedAt, 1.0 / s.in, frame);
    // Measured from the load, not from the start, so an error in the first half does not count
    // twice. With speeds 3 and 1 the load is due at about 0.333 s and the end 1 s later.
    EXPECT_NEAR(finishedAt - loadedAt, 1.0 / s.out, frame);
    EXPECT_FLOAT_EQ(alphaAtLoad, 1.0f);
    EXPECT_TRUE(colourKept) << "the clips change only the opacity";
    EXPECT_EQ(Count("FadeOutFinished"), 1);
    EXPECT_EQ(WaitsForUncover::heard, 1);
    EXPECT_FALSE(faderObj) << "the fader goes once the new scene is uncovered";
    EXPECT_EQ(eng::Time::time, 0.0) << "the game clock never moved";
}

INSTANTIATE_TEST_SUITE_P(Callers, SceneFadeSpeeds,
                         ::testing::Values(Speeds{5.0f, 1.0f}, Speeds{3.0f, 1.0f}, Speeds{1.5f, 1.5f}),
                         [](const auto& i) {
                             return test::CaseName("in " + test::Num(i.param.in) + " out " +
                                                   test::Num(i.param.out));
                         });

// Restart from the bill: the scene is loaded again, and only the fresh copy hears the end.
TEST_F(SceneFadeTest, ReloadingTheSameSceneAnnouncesTheEndToTheNewSceneOnly) {
    eng::SceneManager::LoadScene(kTarget);
    Step();
    ASSERT_EQ(eng::SceneManager::activeSceneName(), kTarget);
    eng::Ref<eng::GameObject> firstFlow(eng::World::Get().Find("Flow"));
    Fader({0.0f, 0.0f, 0.0f, 1.0f}, {1.5f, 1.5f})->StartTransition();
    // Each half lasts 1 / 1.5, about 0.667 s. This stops at about 0.767 s, after the load but
    // early in the uncovering, and the second wait ends at about 1.433 s, past the full 1.333 s.
    StepSeconds(1.0f / 1.5f + 0.1f);
    EXPECT_FALSE(firstFlow) << "the scene was built again";
    EXPECT_EQ(WaitsForUncover::heard, 0) << "nothing before the new scene is uncovered";
    StepSeconds(1.0f / 1.5f);
    EXPECT_EQ(WaitsForUncover::heard, 1);
}

}  // namespace
