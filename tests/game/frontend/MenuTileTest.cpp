#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "content/FrontendContent.h"
#include "engine/anim/Animator.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "game/frontend/MainMenuOptions.h"
#include "tests/support/GameWorld.h"

namespace {

// Runs an action in its first Update, as a mode's handler does in the middle of a frame.
class OnceInUpdate : public eng::Behaviour {
  public:
    std::function<void()> action;
    void Update() override {
        if (action) std::exchange(action, nullptr)();
    }
};

class MenuTileTest : public test::GameWorld {
  protected:
    void SetUp() override {
        GameWorld::SetUp();
        content::RegisterFrontendContent();
        tile = content::BuildPauseTile();
        anim = tile->GetComponent<eng::Animator>();
        menu = tile->GetComponent<game::MainMenuOptions>();
        Listen({"OptionsUp", "ContinueDown"});
        Step();
        // Menus move while the game is frozen.
        eng::Time::SetTimeScale(0.0f);
    }

    // What every owner does: lower only a tile that rests raised, raise only one that rests
    // lowered, so a request while it moves is refused.
    bool RequestToggle() {
        const bool down = anim->GetBool("Down");
        if (down && menu->isUp) return false;
        if (!down && !menu->isUp) return false;
        anim->SetBool("Down", !down);
        return true;
    }
    void TapPixels(eng::Vec2 at) {
        input.Push(eng::ScriptedInputBackend::CurrentFrame(), eng::Touch{0, eng::TouchPhase::Began, at});
        Step();
        input.Push(eng::ScriptedInputBackend::CurrentFrame(), eng::Touch{0, eng::TouchPhase::Ended, at});
        Step();
    }
    float BoardY() const { return tile->GetChild(0)->transform().localPosition().y; }
    std::string FaderState() const {
        return menu->menuFader ? menu->menuFader->GetComponent<eng::Animator>()->currentStateName() : "";
    }
    // Steps until isUp reads `up`; returns the real seconds it took (-1 if it never did).
    float StepUntilIsUp(bool up) {
        const double start = eng::Time::unscaledTime;
        for (int i = 0; i < 300; ++i) {
            if (menu->isUp == up) return static_cast<float>(eng::Time::unscaledTime - start);
            Step();
        }
        return -1.0f;
    }

    eng::GameObject* tile = nullptr;
    eng::Animator* anim = nullptr;
    game::MainMenuOptions* menu = nullptr;
};

TEST_F(MenuTileTest, PauseTileHoldsFourButtonsUnderItsFirstChildAndIsRecognisedInGame) {
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(tile->GetChild(0)->childCount(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        eng::Button* b = content::PauseTileButton(tile, i);
        ASSERT_NE(b, nullptr) << "button " << i;
        EXPECT_NE(b->sprite, nullptr) << "button " << i;
        EXPECT_EQ(b->clickHandlerCount(), 0u) << "wired by the game manager";
    }
    EXPECT_TRUE(menu->inGame);
    EXPECT_TRUE(menu->isUp);
    EXPECT_TRUE(menu->isMenu) << "only the continue offer announces ContinueDown";
    EXPECT_EQ(anim->updateMode, eng::AnimatorUpdateMode::UnscaledTime);
    ASSERT_TRUE(menu->menuFader) << "every tile makes its fade overlay at start";
    EXPECT_EQ(FaderState(), "Clear");
}

// isUp changes only at the end of each movement, so the owners' checks refuse a toggle while the
// tile is on its way; both movements run with the game clock stopped.
TEST_F(MenuTileTest, RefusesTogglesWhileMovingAndReportsTheEndOfEachMovement) {
    const float raisedY = BoardY();
    ASSERT_TRUE(RequestToggle());
    Step(3);
    EXPECT_LT(BoardY(), raisedY) << "coming down";
    EXPECT_EQ(FaderState(), "Dimming");
    EXPECT_FALSE(RequestToggle()) << "still coming down";
    EXPECT_TRUE(anim->GetBool("Down"));

    const float down = StepUntilIsUp(false);
    EXPECT_GT(down, 0.2f);
    EXPECT_LT(down, 1.0f);
    EXPECT_EQ(Count("OptionsUp"), 0);
    EXPECT_EQ(Count("ContinueDown"), 0);

    ASSERT_TRUE(RequestToggle());
    Step(3);
    EXPECT_EQ(FaderState(), "Clearing");
    EXPECT_FALSE(RequestToggle()) << "still going up";
    EXPECT_FALSE(anim->GetBool("Down"));
    EXPECT_EQ(Count("OptionsUp"), 0) << "announced at the end of the raising, not its start";

    const float up = StepUntilIsUp(true);
    EXPECT_GT(up, 0.1f);
    EXPECT_LT(up, 1.0f);
    EXPECT_EQ(Count("OptionsUp"), 1);
    EXPECT_FLOAT_EQ(BoardY(), raisedY);
    EXPECT_TRUE(RequestToggle()) << "at rest again, the next toggle is taken";
}

// The continue menu is a tile whose isMenu is false: it also says when it has come down. The
// offer lowers it in the frame it makes it, and its overlay still dims on the way down.
TEST_F(MenuTileTest, ContinueMenuAnnouncesContinueDownAtTheEndOfItsLowering) {
    Create("Offer")->AddComponent<OnceInUpdate>()->action = [this] {
        tile = content::BuildPauseTile();
        anim = tile->GetComponent<eng::Animator>();
        menu = tile->GetComponent<game::MainMenuOptions>();
        menu->isMenu = false;
        ASSERT_TRUE(RequestToggle());
    };
    Step(3);
    EXPECT_EQ(FaderState(), "Dimming");
    EXPECT_EQ(Count("ContinueDown"), 0);
    StepUntilIsUp(false);
    EXPECT_EQ(Count("ContinueDown"), 1);
    EXPECT_EQ(Count("OptionsUp"), 0);
    ASSERT_TRUE(RequestToggle());
    Step(3);
    EXPECT_EQ(FaderState(), "Clearing");
    StepUntilIsUp(true);
    EXPECT_EQ(Count("OptionsUp"), 1);
    EXPECT_EQ(Count("ContinueDown"), 1);
}

// Fingers reach the buttons where they are drawn: the pause button in the top right corner, and
// the tile's buttons once it is down, on top of the board that takes every other touch.
TEST_F(MenuTileTest, TapsReachThePauseButtonAndTheLoweredTilesButtons) {
    eng::Button* pause = content::PauseButtonOf(content::BuildPauseButton());
    ASSERT_NE(pause, nullptr);
    int paused = 0, resumed = 0;
    pause->AddClickHandler([&] { ++paused; });
    content::PauseTileButton(tile, content::pause::kResume)->AddClickHandler([&] { ++resumed; });
    Step();

    const eng::Vec2 corner{1080.0f - 100.0f, 1920.0f - 100.0f};
    TapPixels(corner);
    EXPECT_EQ(paused, 1);

    ASSERT_TRUE(RequestToggle());
    StepUntilIsUp(false);
    eng::UISystem::Get().ButtonAt({});  // lays the canvases out where they are now
    eng::GameObject* resume = content::PauseTileButton(tile, content::pause::kResume)->gameObject();
    TapPixels(resume->GetComponent<eng::RectTransform>()->lastNode().ToCanvas({0.0f, 0.0f}));
    EXPECT_EQ(resumed, 1);
    TapPixels(corner);
    EXPECT_EQ(paused, 2) << "the pause button stays reachable beside the tile";
}

}  // namespace
