/*
 * Checks that a slider keeps its value within its range, passes it on to the fill image and the
 * handle's anchors, and follows a finger only when interactable. Tests write through the setters
 * or inject touches, then read the value and the linked parts back.
 */
#include <gtest/gtest.h>

#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "tests/engine/ui/UIFixture.h"

namespace {

using eng::Slider;

// Each test starts with an 800 wide bar in the middle of the canvas, ranging from 0 to 10 with the
// value at 0.
class SliderTest : public test::UIFixture {
  protected:
    void SetUp() override {
        UIFixture::SetUp();
        slider = AddElement<Slider>("bar", {0.0f, 0.0f}, {800.0f, 80.0f});
        fill = AddElement<eng::Image>("fill", {0.0f, 0.0f}, {800.0f, 80.0f}, slider->gameObject());
        handle = Create("handle", slider->gameObject())->AddComponent<eng::RectTransform>();
        slider->fill = fill;
        slider->handle = handle;
        slider->SetMaxValue(10.0f);
    }
    Slider* slider = nullptr;
    eng::Image* fill = nullptr;
    eng::RectTransform* handle = nullptr;
};

TEST_F(SliderTest, EveryWriteIsClampedIntoTheRange) {
    struct Case {
        const char* what;
        float write, expect;
    };
    // The limits themselves are allowed values, and a tiny step is kept as written, not rounded to
    // a whole number.
    const Case cases[] = {{"inside", 4.5f, 4.5f},
                          {"above", 12.0f, 10.0f},
                          {"below", -1.0f, 0.0f},
                          {"at max", 10.0f, 10.0f},
                          {"tiny step", 0.001f, 0.001f}};
    for (const Case& c : cases) {
        slider->SetValue(c.write);
        EXPECT_FLOAT_EQ(slider->value(), c.expect) << c.what;
    }
    slider->SetValue(8.0f);
    slider->SetMaxValue(4.0f);  // a lower maximum pulls the value down with it
    EXPECT_FLOAT_EQ(slider->value(), 4.0f);
    slider->SetMaxValue(20.0f);  // and a higher one leaves it
    EXPECT_FLOAT_EQ(slider->value(), 4.0f);
    // Raising the minimum above the value lifts it, here from 4 to 5.
    slider->SetMinValue(5.0f);
    EXPECT_FLOAT_EQ(slider->value(), 5.0f);
}

TEST_F(SliderTest, FillAndHandleFollowTheValue) {
    slider->SetValue(2.5f);
    EXPECT_EQ(fill->fillMethod, eng::Image::FillMethod::Horizontal);
    EXPECT_FLOAT_EQ(fill->fillAmount, 0.25f);
    EXPECT_FLOAT_EQ(handle->anchorMin.x, 0.25f);
    EXPECT_FLOAT_EQ(handle->anchorMax.x, 0.25f);
    // The value stays 2.5 but its share of the range doubles, 2.5 / 5 = 0.5, so a new maximum must
    // refresh the fill too.
    slider->SetMaxValue(5.0f);
    EXPECT_FLOAT_EQ(fill->fillAmount, 0.5f);
}

TEST_F(SliderTest, DraggingOnlyWhenInteractable) {
    // A slider is not interactable until told so; the touch passes through to the game.
    Touch(0, eng::TouchPhase::Began, kCentre);
    EXPECT_FLOAT_EQ(slider->value(), 0.0f);
    EXPECT_TRUE(GameSees(0));
    Touch(0, eng::TouchPhase::Ended, kCentre);

    slider->interactable = true;
    Touch(0, eng::TouchPhase::Began, kCentre);  // the middle of the bar
    EXPECT_FALSE(GameSees(0));
    EXPECT_FLOAT_EQ(slider->value(), 5.0f);
    // Only x counts: 200 left on an 800 wide bar is a quarter of the range, 5 - 2.5 = 2.5, though
    // the finger is far above the bar.
    Touch(0, eng::TouchPhase::Moved, kCentre + eng::Vec2{-200.0f, 300.0f});
    EXPECT_FLOAT_EQ(slider->value(), 2.5f);
    Touch(0, eng::TouchPhase::Moved, {2000.0f, 0.0f});  // past the end stays at the end
    EXPECT_FLOAT_EQ(slider->value(), 10.0f);
    Touch(0, eng::TouchPhase::Ended, {2000.0f, 0.0f});
}

}  // namespace
