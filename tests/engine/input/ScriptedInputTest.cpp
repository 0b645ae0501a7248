/*
 * Tests input that is replayed from text or queued by code instead of coming from a device. Each
 * test fills the backend with JSON lines or pushed events, steps the world frame by frame, and
 * compares the touches, back key and app state that Input then reports. Frames count from 1 and
 * advance with the world step, so an event's frame number decides which step delivers it. World
 * positions become pixels through the global camera, so the fixture pins that camera to a known
 * screen and puts it back afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInputBackend.h"
#include "engine/render/Camera.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestWorld.h"

namespace {

using eng::Input;
using eng::ScriptedInputBackend;
using eng::Touch;
using eng::TouchPhase;
using eng::Vec2;

// The reference screen: 1080 × 1920 pixels, 192 pixels per world unit, world origin at the centre.
class ScriptedInput : public test::TestWorld {
  protected:
    // The camera and the Input state are global, so the camera is saved before it is changed and
    // Input is cleared before the backend goes in. An orthographic size of 5 shows 10 units over
    // 1920 pixels, which gives the 192 pixels per unit.
    void SetUp() override {
        TestWorld::SetUp();
        _savedCamera = eng::Camera::main();
        eng::Camera& cam = eng::Camera::main();
        cam.pixelWidth = 1080;
        cam.pixelHeight = 1920;
        cam.orthographicSize = 5.0f;
        cam.position = {};
        Input::Clear();
        Input::SetBackend(&script);
        eng::InputSystem::Install();
    }
    // The backend is a member of the fixture, so Input must let go of it here, before the fixture
    // is destroyed. TestWorld is torn down last, the reverse of SetUp.
    void TearDown() override {
        Input::SetBackend(nullptr);
        Input::Clear();
        eng::Camera::main() = _savedCamera;
        TestWorld::TearDown();
    }
    // One frame; returns what it delivered.
    std::vector<Touch> Frame() {
        Step();
        return Input::touches();
    }
    ScriptedInputBackend script;
    eng::Camera _savedCamera;
};

void ExpectTouch(const Touch& t, int finger, TouchPhase phase, Vec2 pos) {
    EXPECT_EQ(t.fingerId, finger);
    EXPECT_EQ(t.phase, phase);
    EXPECT_NEAR(t.position.x, pos.x, 1e-3f);
    EXPECT_NEAR(t.position.y, pos.y, 1e-3f);
}

TEST_F(ScriptedInput, FramesCountFromOneAndArriveInTheirFrame) {
    EXPECT_EQ(ScriptedInputBackend::CurrentFrame(), 1);
    script.LoadText(R"({"frame": 1, "touch": 3, "phase": "began", "x": 10, "y": 20}
{"frame": 3, "touch": 3, "phase": "ended", "x": 100, "y": 200})");
    auto f1 = Frame();
    ASSERT_EQ(f1.size(), 1u);
    ExpectTouch(f1[0], 3, TouchPhase::Began, {10, 20});
    EXPECT_EQ(eng::Time::frameCount, 1);
    Frame();
    EXPECT_EQ(ScriptedInputBackend::CurrentFrame(), 3);
    auto f3 = Frame();
    ASSERT_EQ(f3.size(), 1u);
    ExpectTouch(f3[0], 3, TouchPhase::Ended, {100, 200});
    EXPECT_TRUE(Frame().empty());
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(ScriptedInput, WorldPointsUseTheCameraOfTheDeliveringFrame) {
    script.LoadText(R"({"frame": 1, "touch": 0, "phase": "began", "wx": 0.0, "wy": 0.4}
{"frame": 2, "touch": 0, "phase": "moved", "wx": -2.8125, "wy": -5}
{"frame": 3, "touch": 0, "phase": "ended", "wx": 0.0, "wy": 0.4})");
    // World height 0.4 is 76.8 pixels above the centre, so y is 960 + 76.8 = 1036.8. In the next
    // frame (-2.8125, -5) is the bottom left corner: 540 - 540 = 0 and 960 - 960 = 0.
    ExpectTouch(Frame().at(0), 0, TouchPhase::Began, {540.0f, 960.0f + 0.4f * 192.0f});
    ExpectTouch(Frame().at(0), 0, TouchPhase::Moved, {0.0f, 0.0f});
    // A camera shake between loading and delivery moves the pixel, as it would under a finger.
    eng::Camera::main().position = {0.5f, 0.0f};
    // The camera stands 0.5 units to the right, so world x 0 lands 0.5 × 192 = 96 pixels further
    // left, at 444.
    ExpectTouch(Frame().at(0), 0, TouchPhase::Ended, {540.0f - 96.0f, 960.0f + 0.4f * 192.0f});
}

TEST_F(ScriptedInput, HeldFingersWithoutEventsAreStationary) {
    // The ended and cancelled lines give no position, so the finger's last one is used: finger 0
    // ends at (150, 120), where frame 3 moved it. The script's spelling "cancelled" maps to
    // TouchPhase::Canceled.
    script.LoadText(R"({"frame": 1, "touch": 0, "phase": "began", "x": 100, "y": 100}
{"frame": 2, "touch": 1, "phase": "began", "x": 500, "y": 500}
{"frame": 3, "touch": 0, "phase": "moved", "x": 150, "y": 120}
{"frame": 5, "touch": 0, "phase": "ended"}
{"frame": 6, "touch": 1, "phase": "cancelled"})");
    struct Expected {
        std::vector<Touch> touches;
    };
    // One entry per frame, in delivery order: touches with an event come first, then the held
    // fingers that had none. That is why finger 1 leads in frame 2 and finger 0 leads again in
    // frame 3. The last entry is an empty frame, after both fingers are gone.
    const std::vector<Expected> frames = {
        {{{0, TouchPhase::Began, {100, 100}}}},
        {{{1, TouchPhase::Began, {500, 500}}, {0, TouchPhase::Stationary, {100, 100}}}},
        {{{0, TouchPhase::Moved, {150, 120}}, {1, TouchPhase::Stationary, {500, 500}}}},
        {{{0, TouchPhase::Stationary, {150, 120}}, {1, TouchPhase::Stationary, {500, 500}}}},
        {{{0, TouchPhase::Ended, {150, 120}}, {1, TouchPhase::Stationary, {500, 500}}}},
        {{{1, TouchPhase::Canceled, {500, 500}}}},
        {{}},
    };
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        auto got = Frame();
        ASSERT_EQ(got.size(), frames[i].touches.size());
        for (size_t k = 0; k < got.size(); ++k) {
            const Touch& e = frames[i].touches[k];
            ExpectTouch(got[k], e.fingerId, e.phase, e.position);
        }
    }
}

TEST_F(ScriptedInput, OneFrameKeepsFileOrderAndFramesAreSorted) {
    // Finger 4's lines for frame 1 stand after those of frame 2, yet must come out first. Within a
    // frame began has to stay ahead of ended, so sorting must not reorder equal frames.
    script.LoadText(R"({"frame": 2, "touch": 0, "phase": "began", "x": 1, "y": 1}
{"frame": 2, "touch": 0, "phase": "ended", "x": 1, "y": 1}
{"frame": 1, "touch": 4, "phase": "began", "x": 2, "y": 2}
{"frame": 1, "touch": 4, "phase": "ended", "x": 2, "y": 2})");
    auto f1 = Frame();
    ASSERT_EQ(f1.size(), 2u);
    EXPECT_EQ(f1[0].phase, TouchPhase::Began);
    EXPECT_EQ(f1[1].phase, TouchPhase::Ended);
    EXPECT_EQ(f1[0].fingerId, 4);
    auto f2 = Frame();
    ASSERT_EQ(f2.size(), 2u);  // a tap within one frame: no stationary fill-in after its end
    EXPECT_EQ(f2[0].phase, TouchPhase::Began);
    EXPECT_EQ(f2[1].phase, TouchPhase::Ended);
    EXPECT_EQ(script.fingersDown(), 0);
}

TEST_F(ScriptedInput, BackKeyLineIsOneFrameOfBack) {
    script.LoadText(R"({"frame": 2, "key": "back"})");
    Frame();
    EXPECT_FALSE(Input::backPressed());
    Frame();
    EXPECT_TRUE(Input::backPressed());
    EXPECT_TRUE(Input::touches().empty());
    Frame();
    EXPECT_FALSE(Input::backPressed());
}

TEST_F(ScriptedInput, MalformedLinesAreReportedWithTheirNumberAndSkipped) {
    std::vector<std::string> warnings;
    eng::Log::SetSink([&](eng::LogLevel, const std::string& m) { warnings.push_back(m); });
    // The second to ninth script lines each break one rule: cut off JSON, no phase, an unknown
    // phase, frame 0 when counting starts at 1, pixel x mixed with world y, x without y, an
    // unknown key, and an array instead of an object. The blank line and the comment are passed
    // over without counting as malformed.
    const int skipped = script.LoadText(R"({"frame": 1, "touch": 0, "phase": "began", "x": 5, "y": 6}
{"frame": 2, "touch": 0, "phase":
{"frame": 2, "touch": 0, "x": 5, "y": 6}
{"frame": 2, "touch": 0, "phase": "wiggle", "x": 5, "y": 6}
{"frame": 0, "touch": 0, "phase": "moved", "x": 5, "y": 6}
{"frame": 2, "touch": 0, "phase": "moved", "x": 5, "wy": 6}
{"frame": 2, "touch": 0, "phase": "moved", "x": 5}
{"frame": 2, "key": "home"}
[1, 2, 3]

# a comment
{"frame": 3, "touch": 0, "phase": "ended", "x": 7, "y": 8})",
                                        "taps.jsonl");
    eng::Log::SetSink({});
    EXPECT_EQ(skipped, 8);
    EXPECT_EQ(script.malformedLines(), 8);
    ASSERT_EQ(warnings.size(), 8u);
    const int lines[] = {2, 3, 4, 5, 6, 7, 8, 9};
    for (size_t i = 0; i < warnings.size(); ++i)
        EXPECT_NE(warnings[i].find("taps.jsonl:" + std::to_string(lines[i]) + ":"), std::string::npos)
            << warnings[i];

    ExpectTouch(Frame().at(0), 0, TouchPhase::Began, {5, 6});
    // Finger 0 is merely held in frame 2, so none of the rejected lines for that frame had an
    // effect.
    ExpectTouch(Frame().at(0), 0, TouchPhase::Stationary, {5, 6});
    ExpectTouch(Frame().at(0), 0, TouchPhase::Ended, {7, 8});
}

TEST_F(ScriptedInput, AppLinesSayAwayBackAndStallAndAwayCancelsTheFingersDown) {
    std::vector<std::string> warnings;
    eng::Log::SetSink([&](eng::LogLevel, const std::string& m) { warnings.push_back(m); });
    const int skipped = script.LoadText(R"({"frame": 1, "touch": 0, "phase": "began", "x": 5, "y": 6}
{"frame": 2, "app": "away"}
{"frame": 3, "app": "back"}
{"frame": 3, "stall": 2.5}
{"frame": 4, "app": "sideways"}
{"frame": 4, "stall": -1}
{"frame": 4, "stall": "long"})");
    eng::Log::SetSink({});
    EXPECT_EQ(skipped, 3);
    EXPECT_EQ(warnings.size(), 3u);
    Frame();
    EXPECT_FALSE(Input::app().away);
    // No touch line exists for frame 2; the away line itself ends finger 0 at its last position
    // and takes it off the held fingers, so frame 3 has no stationary touch.
    const std::vector<Touch> away = Frame();
    ASSERT_EQ(away.size(), 1u);
    ExpectTouch(away[0], 0, TouchPhase::Canceled, {5, 6});
    EXPECT_TRUE(Input::app().away);
    EXPECT_EQ(script.fingersDown(), 0);
    EXPECT_TRUE(Frame().empty());
    EXPECT_TRUE(Input::app().back && !Input::app().away);
    EXPECT_FLOAT_EQ(Input::app().stallSeconds, 2.5f);
    Frame();
    EXPECT_FALSE(Input::app().back);
    // A negative stallSeconds stands for no stall, as in this frame, whose two stall lines were
    // both rejected.
    EXPECT_LT(Input::app().stallSeconds, 0.0f);
}

TEST_F(ScriptedInput, PushedEventsFollowTheSamePath) {
    // A bot queues for the coming frame and, late, for one already gone: both arrive next poll.
    script.PushWorld(ScriptedInputBackend::CurrentFrame(), 2, TouchPhase::Began, {0.0f, 0.0f});
    ExpectTouch(Frame().at(0), 2, TouchPhase::Began, {540, 960});
    // One frame has run, so the coming one is 2 and this event for frame 1 is late; it arrives
    // together with the back key queued for 2.
    script.Push(1, {2, TouchPhase::Ended, {540, 960}});
    script.PushBack(2);
    auto f = Frame();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].phase, TouchPhase::Ended);
    EXPECT_TRUE(Input::backPressed());
    EXPECT_EQ(script.lastFrame(), 2);
}

TEST_F(ScriptedInput, LoadsAScriptFile) {
    const test::TempDir dir("sushi-script");
    const auto path = dir / "touches.jsonl";
    // The temporary stream closes at the end of this statement, so the text is written before
    // LoadFile reads it. The line ends in \r\n, which the loader must accept.
    std::ofstream(path) << "{\"frame\": 1, \"touch\": 0, \"phase\": \"began\", \"x\": 3, \"y\": 4}\r\n";
    EXPECT_TRUE(script.LoadFile(path.string()));
    ExpectTouch(Frame().at(0), 0, TouchPhase::Began, {3, 4});

    eng::Log::SetSink([](eng::LogLevel, const std::string&) {});
    EXPECT_FALSE(script.LoadFile("/nonexistent/sushi/script.jsonl"));
    eng::Log::SetSink({});
}

// Lines out of frame order are sorted once at load (file order kept within a frame, behind what
// was queued before); positions past a million would overflow on their way to the physics.
TEST_F(ScriptedInput, OutOfOrderLinesAreSortedAndFarPositionsSkipped) {
    eng::Log::SetSink([](eng::LogLevel, const std::string&) {});
    script.Push(2, Touch{5, TouchPhase::Began, {1, 1}});
    const int skipped = script.LoadText(R"({"frame": 3, "touch": 1, "phase": "began", "x": 30, "y": 0}
{"frame": 2, "touch": 2, "phase": "began", "x": 20, "y": 0}
{"frame": 2, "touch": 3, "phase": "began", "x": 21, "y": 0}
{"frame": 1, "touch": 4, "phase": "began", "wx": 1e37, "wy": 0}
{"frame": 1, "touch": 4, "phase": "began", "x": 1e6, "y": -1e6})");
    eng::Log::SetSink({});
    // The world x of 1e37 is the one refused; 1e6 and -1e6 lie exactly on the limit and pass.
    EXPECT_EQ(skipped, 1);
    auto f1 = Frame();
    ASSERT_EQ(f1.size(), 1u);
    ExpectTouch(f1[0], 4, TouchPhase::Began, {1e6f, -1e6f});
    auto f2 = Frame();
    ASSERT_EQ(f2.size(), 4u);  // the three that began plus finger 4 held
    EXPECT_EQ(f2[0].fingerId, 5);
    EXPECT_EQ(f2[1].fingerId, 2);
    EXPECT_EQ(f2[2].fingerId, 3);
    auto f3 = Frame();
    EXPECT_EQ(f3[0].fingerId, 1);
    EXPECT_EQ(script.lastFrame(), 3);
}

}  // namespace
