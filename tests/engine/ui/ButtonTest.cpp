/*
 * Checks how touches are shared between buttons and the game. A touch that begins on a button is
 * claimed by it until the finger lifts, which hides it from the game, and the click runs on
 * release if the finger is then over the button. The tests feed touches in phase by phase and read
 * three things: the click counters, the pressed state and whether the game sees the finger. Where
 * elements overlap, only the topmost one that accepts touches gets the finger.
 */
#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "tests/engine/ui/UIFixture.h"

namespace {

using eng::Button;
using eng::TouchPhase;
using eng::Vec2;

class ButtonTest : public test::UIFixture {
  protected:
    // The handler keeps the bare pointer, so the counter must outlive any click on the button.
    // Buttons are 300 x 200, reaching 150 and 100 from their centre, and the touch positions in
    // the tests are chosen against that.
    Button* MakeButton(const char* name, Vec2 pos, int* clicks, eng::GameObject* parent = nullptr) {
        auto* b = AddElement<Button>(name, pos, {300.0f, 200.0f}, parent);
        b->AddClickHandler([clicks] { ++*clicks; });
        return b;
    }
    int clicks = 0;
};

TEST_F(ButtonTest, TouchBeganOnItIsClaimedAndClicksOnReleaseOverIt) {
    Button* b = MakeButton("ok", {0.0f, 0.0f}, &clicks);
    Touch(0, TouchPhase::Began, kCentre);
    EXPECT_TRUE(eng::Input::IsClaimed(0));
    EXPECT_FALSE(GameSees(0));
    EXPECT_TRUE(b->isPressed());
    EXPECT_EQ(clicks, 0);  // not before the finger lifts
    // Still inside: 100 of 150 across and 50 of 100 up. Moving within the button keeps it pressed.
    Touch(0, TouchPhase::Moved, kCentre + Vec2{100.0f, 50.0f});
    EXPECT_FALSE(GameSees(0));
    Touch(0, TouchPhase::Ended, kCentre + Vec2{100.0f, 50.0f});
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(b->isPressed());
    EXPECT_FALSE(GameSees(0));
    // The claim ends with the finger: the next touch elsewhere reaches the game.
    Touch(0, TouchPhase::Began, {50.0f, 50.0f});
    EXPECT_TRUE(GameSees(0));
}

TEST_F(ButtonTest, ReleasedOutsideDoesNotClick) {
    Button* b = MakeButton("ok", {0.0f, 0.0f}, &clicks);
    Touch(0, TouchPhase::Began, kCentre);
    Touch(0, TouchPhase::Moved, {10.0f, 10.0f});
    EXPECT_FALSE(b->isPressed());  // shown released while the finger is off it
    EXPECT_FALSE(GameSees(0));     // but the finger stays the button's
    // Coming back presses it again, since the claim was never given up; only where the finger is
    // at release decides the click.
    Touch(0, TouchPhase::Moved, kCentre);
    EXPECT_TRUE(b->isPressed());
    Touch(0, TouchPhase::Moved, {10.0f, 10.0f});
    Touch(0, TouchPhase::Ended, {10.0f, 10.0f});
    EXPECT_EQ(clicks, 0);
    // A cancelled touch never clicks either.
    Touch(1, TouchPhase::Began, kCentre);
    Touch(1, TouchPhase::Canceled, kCentre);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(b->isPressed());
}

TEST_F(ButtonTest, TouchesBeginningElsewhereOrHeldBeforeAreTheGames) {
    MakeButton("ok", {0.0f, 0.0f}, &clicks);
    Touch(0, TouchPhase::Began, {10.0f, 10.0f});
    // Ownership is settled when the touch begins, so this finger stays with the game even when it
    // ends over the button.
    EXPECT_TRUE(GameSees(0));
    Touch(0, TouchPhase::Moved, kCentre);  // sliding onto the button changes nothing
    Touch(0, TouchPhase::Ended, kCentre);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(GameSees(0));
}

TEST_F(ButtonTest, TopmostButtonWins) {
    int below = 0, above = 0, overlay = 0;
    MakeButton("below", {0.0f, 0.0f}, &below);
    MakeButton("above", {100.0f, 0.0f}, &above);  // later sibling: drawn on top
    // "below" spans -150 to 150 and "above" -50 to 250 around the centre, so 50 lies in both and
    // -100 only in the first.
    Tap(kCentre + Vec2{50.0f, 0.0f}, kCentre + Vec2{50.0f, 0.0f});
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 0);
    Tap(kCentre + Vec2{-100.0f, 0.0f}, kCentre + Vec2{-100.0f, 0.0f});  // only "below" is there
    EXPECT_EQ(below, 1);

    // A canvas with a higher sorting order is on top whatever the creation order.
    auto* front = Create("front")->AddComponent<eng::Canvas>();
    front->sortingOrder = 10;
    auto* back = Create("back")->AddComponent<eng::Canvas>();
    back->sortingOrder = -10;
    MakeButton("overlay", {50.0f, 0.0f}, &overlay, front->gameObject());
    int hidden = 0;
    MakeButton("underneath", {50.0f, 0.0f}, &hidden, back->gameObject());
    Tap(kCentre + Vec2{50.0f, 0.0f}, kCentre + Vec2{50.0f, 0.0f});
    EXPECT_EQ(overlay, 1);
    // Still 1 from the first tap, so "overlay" took this touch alone.
    EXPECT_EQ(above, 1);
    EXPECT_EQ(hidden, 0);
}

TEST_F(ButtonTest, NonInteractableHiddenOrDisabledButtonsIgnoreTouches) {
    int below = 0;
    MakeButton("below", {0.0f, 0.0f}, &below);
    Button* top = MakeButton("top", {0.0f, 0.0f}, &clicks);
    // Both buttons share one place, so each way of switching off the top one shows up as a click
    // on "below", whose count goes 1, 2, 3.
    top->interactable = false;
    Tap(kCentre, kCentre);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(below, 1);  // the touch went through to the one below
    top->Click();         // nor does a direct click run it
    EXPECT_EQ(clicks, 0);

    top->interactable = true;
    top->gameObject()->SetActive(false);
    Tap(kCentre, kCentre);
    EXPECT_EQ(below, 2);
    top->gameObject()->SetActive(true);
    top->SetEnabled(false);
    Tap(kCentre, kCentre);
    EXPECT_EQ(below, 3);

    // With nothing interactable left, the game gets the touch.
    top->gameObject()->SetActive(false);
    eng::Destroy(canvas->gameObject()->FindChild("below"));
    Step();
    Touch(0, TouchPhase::Began, kCentre);
    EXPECT_TRUE(GameSees(0));
    EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonTest, RaycastTargetImageBlocksWhatLiesBelow) {
    MakeButton("below", {0.0f, 0.0f}, &clicks);
    // Added after the button, so it lies on top, and at 1080 x 600 it covers the button
    // completely.
    auto* panel = AddElement<eng::Image>("panel", {0.0f, 0.0f}, {1080.0f, 600.0f});
    panel->raycastTarget = true;
    Tap(kCentre, kCentre);
    EXPECT_EQ(clicks, 0);
    Touch(0, TouchPhase::Began, kCentre);
    // The panel has no click of its own, but it still keeps the touch from the game; otherwise a
    // tap on a dialog's background would act on the world behind it.
    EXPECT_FALSE(GameSees(0));
    // Lifts the finger, so that the tap below starts as a new touch.
    Touch(0, TouchPhase::Ended, kCentre);
    // An image that is not a target lets touches through.
    panel->raycastTarget = false;
    Tap(kCentre, kCentre);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, HandlersMayChangeTheUi) {
    Button* b = MakeButton("once", {0.0f, 0.0f}, &clicks);
    // Runs after the counting handler that MakeButton added, and hides the button in the middle of
    // its own click. The second tap then finds no active button, so the count stays at 1.
    b->AddClickHandler([b] { b->gameObject()->SetActive(false); });
    Tap(kCentre, kCentre);
    Tap(kCentre, kCentre);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, TwoFingersPressTwoButtons) {
    int left = 0, right = 0;
    MakeButton("left", {-300.0f, 0.0f}, &left);
    MakeButton("right", {300.0f, 0.0f}, &right);
    // Both touches go into one frame, so each finger must be matched to its own button by id. The
    // buttons span -450 to -150 and 150 to 450 and do not overlap.
    eng::Input::Inject(
        {{0, TouchPhase::Began, kCentre + Vec2{-300, 0}}, {1, TouchPhase::Began, kCentre + Vec2{300, 0}}},
        false);
    Step();
    eng::Input::Inject({{0, TouchPhase::Ended, kCentre + Vec2{-300, 0}},
                        {1, TouchPhase::Stationary, kCentre + Vec2{300, 0}}},
                       false);
    Step();
    EXPECT_EQ(left, 1);
    // Finger 1 is still down, and lifting finger 0 must not release it.
    EXPECT_EQ(right, 0);
    eng::Input::Inject({{1, TouchPhase::Ended, kCentre + Vec2{300, 0}}}, false);
    Step();
    EXPECT_EQ(right, 1);
}

TEST_F(ButtonTest, RoutesOnScaledOutputs) {
    eng::Camera::main().pixelWidth = 540;
    eng::Camera::main().pixelHeight = 960;
    MakeButton("ok", {0.0f, -700.0f}, &clicks);  // 260 reference px above the bottom
    // The output is half the reference size: the button's centre at (540, 260) in reference pixels
    // is (270, 130) on the screen.
    Tap({270.0f, 130.0f}, {270.0f, 130.0f});
    EXPECT_EQ(clicks, 1);
}

}  // namespace
