#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Input.h"

namespace eng {

// Plays a touch script (--input FILE): one JSON object a line,
//   {"frame": 90, "touch": 0, "phase": "began", "wx": 0.0, "wy": 0.4}   world units
//   {"frame": 95, "touch": 0, "phase": "moved", "x": 540, "y": 700}     pixels, origin bottom left
//   {"frame": 400, "key": "back"}
//   {"frame": 500, "app": "away"}   focus lost (every finger down is cancelled); "back": regained
//   {"frame": 600, "stall": 10.0}   that frame lasts 10 seconds of real time
// Phases: began, moved, stationary, ended, canceled (or cancelled); "touch" defaults to 0; ended
// and canceled may leave out the position (the finger's last one is used). Blank lines and lines
// starting with # are ignored. A malformed line is logged once with its line number and skipped.
//
// Frames count from 1: frame n is delivered in the n-th frame's input poll, when
// Time::frameCount is still n - 1 (see CurrentFrame). Events of one frame come in file order;
// an event for a frame already gone is delivered at the next poll. World positions are turned
// into pixels with the main camera when delivered. A finger that is down and has no event in a
// frame is reported Stationary at its last position, as real touch screens do.
//
// Bots and tests feed the same queue with Push.
class ScriptedInputBackend final : public IInputBackend {
  public:
    ScriptedInputBackend();

    // Bounds of what a script may hold; a longer line is skipped, a larger file refused.
    static constexpr size_t kMaxLineBytes = 4096;
    static constexpr size_t kMaxScriptBytes = size_t{512} << 20;

    // False when the file cannot be read.
    bool LoadFile(const std::string& path);
    // Lines of a script; `source` names it in messages. Returns the number of lines skipped.
    int LoadText(std::string_view text, std::string_view source = "input");

    void Push(int64_t frame, const Touch& touch);  // position in pixels
    void PushWorld(int64_t frame, int fingerId, TouchPhase phase, Vec2 world);
    void PushBack(int64_t frame);

    void Poll(std::vector<Touch>& out, bool& backPressed) override;
    void PollApp(AppSignals& out) override;

    // The frame number an event needs to be delivered in the coming (or running) input poll.
    static int64_t CurrentFrame();
    // Events not yet delivered.
    size_t pending() const { return _events.size() - _next; }
    // Frame of the last event queued; 0 when none ever was.
    int64_t lastFrame() const { return _lastFrame; }
    int fingersDown() const { return static_cast<int>(_held.size()); }
    int malformedLines() const { return _malformed; }
    void Clear();

  private:
    struct Event {
        int64_t frame = 0;
        bool back = false;
        // Typing: a "text" line, or the keys "enter" and "erase".
        std::string text;
        bool enter = false;
        bool erase = false;
        AppSignals app;  // an "app" or "stall" line
        bool isApp = false;
        int finger = 0;
        TouchPhase phase = TouchPhase::Began;
        bool world = false;
        bool fromTop = false;  // script pixels count down from the top row, as SDL's do
        bool hasPosition = true;
        Vec2 position;
        int line = 0;  // 0 when pushed by code
    };
    struct Held {
        int finger;
        Vec2 position;
    };
    void Insert(const Event& e);
    // Parses one line; returns an empty string or what is wrong with it.
    std::string ParseLine(std::string_view line, Event& out) const;
    std::vector<Event> _events;  // by frame, file order within a frame
    size_t _next = 0;
    std::vector<Held> _held;
    std::vector<int> _touchedThisFrame;
    AppSignals _app;
    std::string _source = "input";
    int64_t _lastFrame = 0;
    int _malformed = 0;
};

}  // namespace eng
