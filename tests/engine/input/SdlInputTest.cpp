/*
 * Tests how SDL mouse, finger, key and window events become the engine's touches, back key and app
 * events. Helpers build synthetic events and push them onto SDL's queue; Poll then lets the
 * backend read them and returns one frame's touches. The queue belongs to the whole process, so
 * SDL is started once per suite and the queue is emptied before each test, while the backend is
 * new each time. Expected positions are output pixels with y counted from the bottom, so a mouse y
 * of 200 on a 960 high output becomes 760.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/input/SdlInputBackend.h"

namespace {

using eng::SdlInputBackend;
using eng::Touch;
using eng::TouchPhase;
using eng::Vec2;

// Synthetic events through SDL's real queue; SDL_INIT_EVENTS needs no display. With no window,
// mouse coordinates count as output pixels (540 × 960), y measured from the top.
class SdlInput : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    static void TearDownTestSuite() { SDL_Quit(); }
    void SetUp() override {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        input.SetOutputSize(540, 960);
    }

    std::vector<Touch> Poll() {
        std::vector<Touch> out;
        // Cleared first so that a true from the last frame cannot pass for this one's result.
        back = false;
        input.Poll(out, back);
        return out;
    }
    // SDL_PushEvent gives 1 when the event was queued and 0 when a filter dropped it. The ASSERT
    // leaves just this helper; the calling test goes on with the failure recorded.
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static void Button(bool down, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = button;
        e.button.which = which;
        e.button.x = x;
        e.button.y = y;
        Push(e);
    }
    static void Motion(int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
        Push(e);
    }
    // Finger coordinates are fractions of the output from its top left corner, not pixels: on 540
    // × 960, (0.5, 0.25) becomes (270, 720).
    static void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        Push(e);
    }
    static void Window(Uint8 what, int w = 0, int h = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        e.window.data1 = w;
        e.window.data2 = h;
        Push(e);
    }
    static void Key(SDL_Scancode code, bool repeat = false) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = code;
        e.key.repeat = repeat ? 1 : 0;
        Push(e);
    }

    SdlInputBackend input;
    bool back = false;
};

void ExpectTouch(const Touch& t, int finger, TouchPhase phase, Vec2 pos) {
    EXPECT_EQ(t.fingerId, finger);
    EXPECT_EQ(t.phase, phase);
    EXPECT_FLOAT_EQ(t.position.x, pos.x);
    EXPECT_FLOAT_EQ(t.position.y, pos.y);
}

TEST_F(SdlInput, LeftMouseButtonIsFingerZero) {
    Motion(10, 10);  // hovering is not a touch
    EXPECT_TRUE(Poll().empty());

    Button(true, 100, 200);
    auto f = Poll();
    ASSERT_EQ(f.size(), 1u);
    ExpectTouch(f[0], 0, TouchPhase::Began, {100, 760});
    ExpectTouch(Poll().at(0), 0, TouchPhase::Stationary, {100, 760});

    Motion(110, 205);
    Motion(120, 210);
    f = Poll();
    ASSERT_EQ(f.size(), 1u);  // one report per frame, at the latest point
    ExpectTouch(f[0], 0, TouchPhase::Moved, {120, 750});

    Button(false, 125, 215);
    ExpectTouch(Poll().at(0), 0, TouchPhase::Ended, {125, 745});
    EXPECT_TRUE(Poll().empty());
    EXPECT_EQ(input.fingersDown(), 0);
}

TEST_F(SdlInput, OtherButtonsAndFingerMadeMouseEventsAreIgnored) {
    Button(true, 50, 50, SDL_BUTTON_RIGHT);
    // SDL marks mouse events it makes from touches with SDL_TOUCH_MOUSEID; counting them would
    // report one finger twice.
    Button(true, 60, 60, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
    Motion(70, 70, SDL_TOUCH_MOUSEID);
    EXPECT_TRUE(Poll().empty());
}

TEST_F(SdlInput, ClickWithinOneFrameBeginsThenEndsNextFrame) {
    // The mouse finger reports one phase per frame, so the lift is kept for the second poll and
    // the new press for the third. Mouse y 960 is the bottom edge, which gives 0.
    Button(true, 10, 960);
    Button(false, 10, 960);
    Button(true, 20, 960);  // a second click before the first was reported waits its turn
    ExpectTouch(Poll().at(0), 0, TouchPhase::Began, {10, 0});
    auto f = Poll();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].phase, TouchPhase::Ended);
    ExpectTouch(Poll().at(0), 0, TouchPhase::Began, {20, 0});
}

TEST_F(SdlInput, FingersGetSmallStableIdsBesideTheMouse) {
    // SDL's finger ids can be large, so the backend hands out small numbers from 1 in order of
    // arrival; 0 stays the mouse's.
    Finger(SDL_FINGERDOWN, 987654321, 0.5f, 0.25f);
    Finger(SDL_FINGERDOWN, 42, 0.0f, 1.0f);
    Button(true, 0, 0);
    auto f = Poll();
    ASSERT_EQ(f.size(), 3u);
    ExpectTouch(f[0], 1, TouchPhase::Began, {270, 720});
    ExpectTouch(f[1], 2, TouchPhase::Began, {0, 0});
    ExpectTouch(f[2], 0, TouchPhase::Began, {0, 960});

    Finger(SDL_FINGERMOTION, 42, 0.1f, 1.0f);
    Finger(SDL_FINGERUP, 987654321, 0.5f, 0.25f);
    f = Poll();
    ASSERT_EQ(f.size(), 3u);
    // Touches come out in the order they went down, not in event order: finger 2's motion was
    // queued before finger 1's lift, yet finger 1 is first. The moved x is 0.1 × 540 = 54.
    ExpectTouch(f[0], 1, TouchPhase::Ended, {270, 720});
    ExpectTouch(f[1], 2, TouchPhase::Moved, {54, 0});
    EXPECT_EQ(f[2].phase, TouchPhase::Stationary);

    // The freed id is handed out again; the held one keeps its own.
    Finger(SDL_FINGERDOWN, 7, 1.0f, 0.0f);
    f = Poll();
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].fingerId, 2);
    EXPECT_EQ(f[1].fingerId, 0);
    // The number 1 is reused, but the new finger joins at the end of the list.
    ExpectTouch(f[2], 1, TouchPhase::Began, {540, 960});
}

struct LeaveCase {
    const char* name;
    bool background;
};

class SdlInputLeaving : public SdlInput, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(SdlInputLeaving, CancelsEveryHeldFingerAndForgetsIt) {
    Button(true, 100, 100);
    Finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f);
    // The began phases must be delivered first, so that the next poll finds two held fingers to
    // cancel.
    Poll();
    if (GetParam().background) {
        SDL_Event e{};
        e.type = SDL_APP_DIDENTERBACKGROUND;
        Push(e);
    } else {
        Window(SDL_WINDOWEVENT_FOCUS_LOST);
    }
    auto f = Poll();
    ASSERT_EQ(f.size(), 2u);
    ExpectTouch(f[0], 0, TouchPhase::Canceled, {100, 860});
    ExpectTouch(f[1], 1, TouchPhase::Canceled, {270, 480});
    EXPECT_EQ(input.appEvents().didEnterBackground, GetParam().background);
    EXPECT_EQ(input.appEvents().focusLost, !GetParam().background);

    // The lifts that follow belong to touches already over.
    Button(false, 100, 100);
    Finger(SDL_FINGERUP, 5, 0.5f, 0.5f);
    Motion(30, 30);
    EXPECT_TRUE(Poll().empty());
    EXPECT_EQ(input.fingersDown(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sdl, SdlInputLeaving,
                         ::testing::Values(LeaveCase{"FocusLost", false}, LeaveCase{"Background", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SdlInput, EscapeAndAndroidBackAreTheBackKey) {
    Key(SDL_SCANCODE_ESCAPE);
    Poll();
    EXPECT_TRUE(back);
    Key(SDL_SCANCODE_AC_BACK);
    Poll();
    EXPECT_TRUE(back);
    // A key repeat from holding Escape down does not count as another press.
    Key(SDL_SCANCODE_ESCAPE, true);
    Key(SDL_SCANCODE_SPACE);
    Poll();
    EXPECT_FALSE(back);
}

TEST_F(SdlInput, WindowAndAppEventsLastOneFrame) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    Window(SDL_WINDOWEVENT_SIZE_CHANGED, 720, 1280);
    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    SDL_Event fg{};
    fg.type = SDL_APP_DIDENTERFOREGROUND;
    Push(fg);
    Poll();
    const eng::AppEvents& a = input.appEvents();
    EXPECT_TRUE(a.quitRequested);
    EXPECT_TRUE(a.resized);
    EXPECT_EQ(a.width, 720);
    EXPECT_EQ(a.height, 1280);
    EXPECT_TRUE(a.focusGained);
    EXPECT_TRUE(a.didEnterForeground);
    EXPECT_FALSE(a.focusLost);
    Poll();
    EXPECT_FALSE(input.appEvents().quitRequested);
    EXPECT_FALSE(input.appEvents().resized);
}

TEST_F(SdlInput, OutputSizeProviderScalesPositions) {
    // With the fixed size at 0 × 0 the provider's size is used: 0.25 × 1080 = 270 and (1 - 0.75) ×
    // 1920 = 480.
    input.SetOutputSize(0, 0);
    input.SetOutputSizeProvider([](int& w, int& h) {
        w = 1080;
        h = 1920;
    });
    Finger(SDL_FINGERDOWN, 1, 0.25f, 0.75f);
    ExpectTouch(Poll().at(0), 1, TouchPhase::Began, {270, 480});
}

}  // namespace
