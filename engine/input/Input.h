#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

enum class TouchPhase : uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position;  // pixels, origin at the bottom left
};

// What the system said about the app itself during one frame's poll. Applied in this order:
// away, then back (a focus lost after a regain in the same frame clears `back`).
struct AppSignals {
    bool away = false;           // focus lost, sent to the background
    bool back = false;           // focus regained, in front again
    float stallSeconds = -1.0f;  // the frame lasts this much real time; negative: as measured
};

// Where touches and keys come from: the SDL back end (mouse as finger 0, real fingers) or a
// scripted back end reading a touch script. The back end fills one frame's list in PollInput.
class IInputBackend {
  public:
    virtual ~IInputBackend() = default;
    // Fills `out` with this frame's touches and reports whether the back key went down.
    virtual void Poll(std::vector<Touch>& out, bool& backPressed) = 0;
    // After Poll: what the system said about the app in the same frame.
    virtual void PollApp(AppSignals& /*out*/) {}
};

// This frame's touches, read by the UI and the touch controller. UI widgets that take a touch
// claim its finger, so the game's controller does not see it.
class Input {
  public:
    static const std::vector<Touch>& touches() { return _touches; }
    static int touchCount() { return static_cast<int>(_touches.size()); }
    static const Touch& GetTouch(int i) { return _touches[static_cast<size_t>(i)]; }
    static bool backPressed() { return _back; }
    static const AppSignals& app() { return _app; }

    static void SetBackend(IInputBackend* b) { _backend = b; }
    static IInputBackend* backend() { return _backend; }
    // Called once per frame by the input system.
    static void Poll();
    // For tests and bots: replaces this frame's input.
    static void Inject(const std::vector<Touch>& touches, bool back);

    // Fingers claimed by a UI widget (from their began until their end) are hidden from the game.
    static void Claim(int fingerId);
    static bool IsClaimed(int fingerId);
    static const std::vector<int>& claimed() { return _claimed; }
    // The game's view of this frame: the touches no widget claimed.
    static const std::vector<Touch>& gameTouches() { return _gameTouches; }
    static void RebuildGameTouches();
    // Reports every finger still down as cancelled (the app went to the background).
    static void CancelAll();
    static void Clear();

  private:
    // More fingers than a hand has; the lists are made with this room, so a frame never grows them.
    static constexpr size_t kFingerRoom = 16;
    template <typename T>
    static std::vector<T> WithRoom() {
        std::vector<T> v;
        v.reserve(kFingerRoom);
        return v;
    }
    static void ReleaseEndedClaims();
    static inline std::vector<Touch> _touches = WithRoom<Touch>();
    static inline std::vector<Touch> _gameTouches = WithRoom<Touch>();
    static inline std::vector<int> _claimed = WithRoom<int>();
    static inline bool _back = false;
    static inline AppSignals _app;
    static inline IInputBackend* _backend = nullptr;
};

}  // namespace eng
