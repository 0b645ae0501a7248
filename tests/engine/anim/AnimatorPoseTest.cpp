/*
 * Checks what an Animator writes into a small tree of objects. Each test builds clips from keyed
 * curves, puts them into a controller and attaches it with Animate; most then step the world and
 * compare transforms, colours, sprites and switches with values worked out from the keys. Others
 * cover Rebind, events after Play, pausing, and the growth computed from scale curves without
 * playing them. The tree is built anew for each test, and curves reach its objects by child index
 * or by name.
 */
#include <gtest/gtest.h>

#include "engine/render/RenderDevice.h"
#include "engine/render/Sprite.h"
#include "tests/engine/anim/AnimTestSupport.h"

using namespace animtest;
using eng::AnimatorController;
using eng::AnimProperty;
using eng::Color;
using eng::Interpolation;
using eng::Vec2;

namespace {

// A plate: root, child 0 the piece (with a grandchild), child 1 the dish.
class Pose : public AnimFixture {
  protected:
    // The order of creation matters: "0" in a curve's path is the piece, "1" the dish and "0/0"
    // the mark. The colour and the local positions differ from plain defaults, so a test can tell
    // a field left alone from one that was reset.
    void SetUp() override {
        AnimFixture::SetUp();
        root = Create("plate");
        piece = Create("piece", root);
        mark = Create("mark", piece);
        dish = Create("dish", root);
        dishGraphic = dish->AddComponent<TestGraphic>();
        dishGraphic->color = Color{0.2f, 0.4f, 0.6f, 1.0f};
        dishGraphic->sprite = &plain;
        piece->transform().SetLocalPosition({0.5f, 0.5f});
        mark->transform().SetLocalPosition({0.1f, 0.1f});
    }
    eng::GameObject* root = nullptr;
    eng::GameObject* piece = nullptr;
    eng::GameObject* mark = nullptr;
    eng::GameObject* dish = nullptr;
    TestGraphic* dishGraphic = nullptr;
    // Sprite curves and the graphic hold pointers to these two, and the tests compare addresses,
    // so they live in the fixture and not in a test's body.
    eng::Sprite plain{"Sprites/Plain", {1, 1}};
    eng::Sprite bitten{"Sprites/Bitten", {1, 1}};
};

// Half a second into a one-second clip each value is midway between its keys: (0,0) to (2,4) gives
// (1,2), 0 to 90 degrees gives 45, and a scale of 1 to 3 gives 2. The first curve goes by index,
// the second by name, and the third drives the animated object itself.
TEST_F(Pose, CurvesMoveChildrenFoundByIndexOrNamePath) {
    auto clip = Clip("move", 1.0f);
    clip->AddCurve("0/0", AnimProperty::LocalPosition).Key(0.0f, Vec2{0, 0}).Key(1.0f, Vec2{2, 4});
    clip->AddCurve("dish", AnimProperty::LocalRotation).Key(0.0f, 0.0f).Key(1.0f, 90.0f);
    clip->AddCurve("", AnimProperty::LocalScaleY).Key(0.0f, 1.0f).Key(1.0f, 3.0f);
    auto c = std::make_shared<AnimatorController>();
    c->AddState("Move", clip);
    Animate(root, c, eng::AnimatorUpdateMode::UnscaledTime);
    Step(1, 0.5f);
    EXPECT_FLOAT_EQ(mark->transform().localPosition().x, 1.0f);
    EXPECT_FLOAT_EQ(mark->transform().localPosition().y, 2.0f);
    EXPECT_EQ(piece->transform().localPosition(), (Vec2{0.5f, 0.5f}));  // the parent is not touched
    EXPECT_FLOAT_EQ(dish->transform().localRotation(), 45.0f);
    EXPECT_FLOAT_EQ(root->transform().localScale().y, 2.0f);
    EXPECT_FLOAT_EQ(root->transform().localScale().x, 1.0f);  // one axis only
}

// An alpha curve must write the alpha channel alone. Had the animator kept the whole colour from
// when it was attached, red would return to 0.2; the exact comparisons of red and blue would catch
// that.
TEST_F(Pose, AlphaCurveKeepsTheColourChosenByCode) {
    auto clip = Clip("fade", 1.0f);
    clip->AddCurve("1", AnimProperty::Alpha).Key(0.0f, 1.0f).Key(1.0f, 0.0f);
    auto c = std::make_shared<AnimatorController>();
    c->AddState("Fade", clip);
    Animate(root, c);
    dishGraphic->color = Color{0.5f, 0.0f, 0.5f, 1.0f};  // set after the animator, as the fader does
    StepSeconds(0.5f);
    EXPECT_NEAR(dishGraphic->color.a, 0.5f, 0.01f);
    EXPECT_EQ(dishGraphic->color.r, 0.5f);
    EXPECT_EQ(dishGraphic->color.b, 0.5f);
}

// These kinds of value cannot be blended, so a key holds until the next one. Visible switches the
// graphic's enabled(), while Active switches the object's activeSelf().
TEST_F(Pose, SteppedCurvesSwapSpritesAndSwitchObjectsAndGraphics) {
    auto clip = Clip("bite", 1.0f);
    clip->AddCurve("1", AnimProperty::Sprite).Key(0.0f, &plain).Key(0.5f, &bitten);
    clip->AddCurve("1", AnimProperty::Visible).Key(0.0f, true).Key(0.75f, false);
    clip->AddCurve("0/0", AnimProperty::Active).Key(0.0f, false).Key(0.5f, true);
    auto c = std::make_shared<AnimatorController>();
    c->AddState("Bite", clip);
    Animate(root, c, eng::AnimatorUpdateMode::UnscaledTime);
    Step(1, 0.25f);
    EXPECT_EQ(dishGraphic->sprite, &plain);
    EXPECT_FALSE(mark->activeSelf());
    // Now exactly at 0.5, which two steps of 0.25 reach without rounding: a key already counts at
    // its own time.
    Step(1, 0.25f);
    EXPECT_EQ(dishGraphic->sprite, &bitten);
    EXPECT_TRUE(mark->activeSelf());
    EXPECT_TRUE(dishGraphic->enabled());
    // At about 0.8, clear of the key at 0.75, so rounding cannot decide the result.
    Step(1, 0.3f);
    EXPECT_FALSE(dishGraphic->enabled());
}

TEST_F(Pose, ColourCurveEasesOutBackAndSettlesOnTheLastKey) {
    auto clip = Clip("pop", 0.5f);
    clip->AddCurve("1", AnimProperty::Color, Interpolation::EaseOutBack)
        .Key(0.0f, Color{0, 0, 0, 0})
        .Key(0.5f, Color{1, 0.5f, 0.25f, 1});
    auto c = std::make_shared<AnimatorController>();
    c->AddState("Pop", clip);
    Animate(root, c);
    float peak = 0.0f;
    for (int i = 0; i < 40; ++i) {
        Step();
        peak = std::max(peak, dishGraphic->color.r);
    }
    EXPECT_GT(peak, 1.02f);
    EXPECT_EQ(dishGraphic->color, (Color{1, 0.5f, 0.25f, 1}));
}

TEST_F(Pose, RebindRestoresThePoseTheParametersAndTheDefaultState) {
    std::vector<std::string> log;
    auto enter = Clip("Center", 0.5f);
    enter->AddCurve("", AnimProperty::LocalPosition).Key(0.0f, Vec2{0, 3}).Key(0.5f, Vec2{0, -1});
    enter->AddCurve("1", AnimProperty::Sprite).Key(0.0f, &bitten);
    enter->AddCurve("1", AnimProperty::Alpha).Key(0.0f, 0.0f).Key(0.5f, 0.5f);
    auto c = std::make_shared<AnimatorController>();
    c->AddBool("Flag");
    // The state added first is the one the animator starts in and returns to on Rebind.
    c->AddState("Empty").AddBehaviour<LoggingState>(&log);
    c->AddState("Center", enter);
    // Set before the animator is attached, so that (7,7) belongs to the pose Rebind brings back.
    root->transform().SetLocalPosition({7, 7});
    eng::Animator* a = Animate(root, c);
    Step();
    a->SetBool("Flag", true);
    a->Play("Center");
    // Twice the clip's length: a clip that does not loop stays on its last keys, here (0,-1) and
    // alpha 0.5.
    StepSeconds(1.0f);
    ASSERT_EQ(root->transform().localPosition(), (Vec2{0, -1}));
    ASSERT_EQ(dishGraphic->sprite, &bitten);

    a->Rebind();
    EXPECT_EQ(root->transform().localPosition(), (Vec2{7, 7}));
    EXPECT_EQ(dishGraphic->sprite, &plain);
    EXPECT_EQ(dishGraphic->color.a, 1.0f);
    EXPECT_TRUE(a->IsInState("Empty"));
    EXPECT_FALSE(a->GetBool("Flag"));
    Step();
    // The first pair comes from the start, the exit from Play, and the last pair from Empty being
    // entered anew after Rebind. Center has no logging behaviour, so its visit leaves no line.
    EXPECT_EQ(log, (std::vector<std::string>{"enter Empty", "update Empty", "exit Empty", "enter Empty",
                                             "update Empty"}));
}

// Follows an object taken from a pool twice: activate, play to the end, deactivate, then Rebind
// while inactive. The pose must be back at once although an inactive object gets no updates.
TEST_F(Pose, RebindOnAnInactivePooledObjectAndPlayAgain) {
    auto enter = Clip("Left", 0.4f);
    enter->AddCurve("", AnimProperty::LocalPosition).Key(0.0f, Vec2{-3, 0}).Key(0.4f, Vec2{-1, 0});
    enter->AddEvent(0.4f, "OnAnimationEnd");
    auto c = std::make_shared<AnimatorController>();
    c->AddState("Empty");
    c->AddState("Left", enter);
    eng::Animator* a = Animate(root, c);
    auto* rec = root->AddComponent<EventRecorder>();
    rec->Listen("OnAnimationEnd");
    for (int serving = 0; serving < 2; ++serving) {
        root->SetActive(true);
        a->Play("Left");
        EXPECT_EQ(root->transform().localPosition(), (Vec2{-3, 0}));  // shown at once, before any update
        StepSeconds(0.6f);
        root->SetActive(false);
        a->Rebind();
        EXPECT_EQ(root->transform().localPosition(), (Vec2{0, 0}));
    }
    // One event for each serving: staying on the last frame does not send it again, and Rebind
    // lets the next run send it anew.
    EXPECT_EQ(rec->received.size(), 2u);
}

// Starting at 0.5 of a slide from 0 to 10 puts x at 5 before any step, while y keeps its 0.5. The
// event at 0.25 lies before the start and is skipped; the one at 0.75 is still ahead and is sent.
TEST_F(Pose, PlayAtANormalisedTimeShowsThatPoseAndSendsLaterEventsOnly) {
    auto clip = Clip("slide", 1.0f);
    clip->AddCurve("0", AnimProperty::LocalPositionX).Key(0.0f, 0.0f).Key(1.0f, 10.0f);
    clip->AddEvent(0.25f, "Early");
    clip->AddEvent(0.75f, "Late");
    auto c = std::make_shared<AnimatorController>();
    c->AddState("Slide", clip);
    auto* rec = root->AddComponent<EventRecorder>();
    rec->Listen("Early");
    rec->Listen("Late");
    eng::Animator* a = Animate(root, c);
    a->Play("Slide", 0.5f);
    EXPECT_FLOAT_EQ(piece->transform().localPosition().x, 5.0f);
    EXPECT_FLOAT_EQ(piece->transform().localPosition().y, 0.5f);
    StepSeconds(1.0f);
    EXPECT_EQ(rec->received, (std::vector<std::string>{"Late:"}));
}

// Both ways of pausing are tried for six frames each. Time spent paused is not made up: after six
// more running frames the clip has had twelve, twice the `before` reading.
TEST_F(Pose, DisabledAnimatorOrInactiveObjectDoesNotAdvance) {
    auto clip = Clip("move", 1.0f);
    clip->AddCurve("0", AnimProperty::LocalPositionX).Key(0.0f, 0.0f).Key(1.0f, 1.0f);
    auto c = std::make_shared<AnimatorController>();
    c->AddState("Move", clip);
    eng::Animator* a = Animate(root, c);
    Step(6);
    const float before = a->normalizedTime();
    a->SetEnabled(false);
    Step(6);
    EXPECT_EQ(a->normalizedTime(), before);
    a->SetEnabled(true);
    root->SetActive(false);
    Step(6);
    EXPECT_EQ(a->normalizedTime(), before);
    root->SetActive(true);
    Step(6);
    EXPECT_NEAR(a->normalizedTime(), before * 2, 1e-4f);
}

}  // namespace

namespace {

// What rasterising ahead asks before a scale animation plays: the most it grows an object, on
// top of its present size, counting the easing past the last key and the parents' animators.
TEST_F(Pose, GrowthIsTheMostTheAnimatorsScaleAnObjectOverItsPresentSize) {
    auto pop = Clip("pop", 1.0f);
    pop->AddCurve("0", AnimProperty::LocalScale).Key(0.0f, Vec2{1, 1}).Key(1.0f, Vec2{1.5f, 1.5f});
    auto c = std::make_shared<AnimatorController>();
    c->AddState("Pop", pop);
    Animate(root, c);
    auto swell = Clip("swell", 1.0f);
    swell->AddCurve("", AnimProperty::LocalScaleX).Key(0.0f, 1.0f).Key(1.0f, 2.0f);
    auto own = std::make_shared<AnimatorController>();
    own->AddState("Swell", swell);
    // The mark now doubles in width by its own clip while its parent grows by 1.5, so its growth
    // is 2 x 1.5 = 3. Growth along one axis is enough to count.
    Animate(mark, own);

    EXPECT_NEAR(eng::AnimatedGrowth(*piece), 1.5f, 1e-3f);
    EXPECT_NEAR(eng::AnimatedGrowth(*mark), 3.0f, 1e-3f);  // its own, then its parent's
    EXPECT_FLOAT_EQ(eng::AnimatedGrowth(*root), 1.0f);     // the curve scales a child
    EXPECT_FLOAT_EQ(eng::AnimatedGrowth(*dish), 1.0f);

    // Measured from where it is now; an object at no size yet, from its full size.
    piece->transform().SetLocalScale({1.5f, 1.5f});
    // Already at the largest size the clip reaches: 1.5 / 1.5 = 1, so nothing more is needed.
    EXPECT_FLOAT_EQ(eng::AnimatedGrowth(*piece), 1.0f);
    piece->transform().SetLocalScale({0.0f, 0.0f});
    EXPECT_NEAR(eng::AnimatedGrowth(*piece), 1.5f, 1e-3f);

    auto overshoot = Clip("enter", 1.0f);
    overshoot->AddCurve("", AnimProperty::LocalScale, Interpolation::EaseOutBack)
        .Key(0.0f, Vec2{0, 0})
        .Key(1.0f, Vec2{1, 1});
    auto enter = std::make_shared<AnimatorController>();
    enter->AddState("Enter", overshoot);
    Animate(dish, enter);
    // The last key is 1, so a result above 1 can only come from the overshoot between the keys;
    // looking at the keys alone would miss it.
    EXPECT_GT(eng::AnimatedGrowth(*dish), 1.05f);
}

}  // namespace
