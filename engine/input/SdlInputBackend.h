#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Input.h"

union SDL_Event;

namespace eng {

// What the window and the system said during this frame's poll; read by the app after
// Input::Poll. Cleared at the start of every poll.
struct AppEvents {
    bool quitRequested = false;
    bool focusLost = false;
    bool focusGained = false;
    bool didEnterBackground = false;
    bool didEnterForeground = false;
    bool resized = false;
    int width = 0;  // new size in pixels, when resized
    int height = 0;
};

// Pumps SDL's events once per frame. The left mouse button is finger 0 (began on press, moved
// on motion, stationary while still, ended on release); real fingers get small ids from 1 up,
// kept for the life of each touch. Positions are output pixels with the origin at the bottom
// left. Escape and Android's back key are the back key. When focus is lost or the app goes to
// the background, every finger still down is reported cancelled in that frame and forgotten.
//
// A touch reports one phase per frame: a press and release within one frame give Began now and
// Ended next frame, so no tap is lost at low frame rates.
class SdlInputBackend final : public IInputBackend {
  public:
    static constexpr int kMouseFinger = 0;

    SdlInputBackend();
    // Turns off SDL's own touch-to-mouse and mouse-to-touch events, so one finger is one touch.
    // Also done by the constructor; call it before SDL_Init to be sure it holds from the start.
    static void DisableTouchMouseEmulation();

    // The size of the picture in pixels that positions are given in. Without either, the window's
    // pixel size is used.
    void SetOutputSize(int width, int height);
    void SetOutputSizeProvider(std::function<void(int& width, int& height)> provider);

    void Poll(std::vector<Touch>& out, bool& backPressed) override;
    const AppEvents& appEvents() const { return _app; }
    void PollApp(AppSignals& out) override;

    // One event as Poll sees it, and the touches of a frame built from what was fed since the
    // last one: for apps that pump SDL's queue themselves. Poll = clear, feed all, emit.
    void BeginFrame();
    void HandleEvent(const SDL_Event& e);
    void EmitFrame(std::vector<Touch>& out, bool& backPressed);

    int fingersDown() const { return static_cast<int>(_fingers.size()); }
    // Touches begun since the program started, over every back end of this kind.
    static int64_t touchesBegun() { return _touchesBegun; }

  private:
    struct Finger {
        int id = 0;
        int64_t sdlId = 0;
        bool mouse = false;
        bool begun = false;     // its Began has been reported
        bool moved = false;     // moved since the last report
        bool released = false;  // lifted; Ended goes out with the next report
        bool ended = false;     // Ended reported; dropped at the end of the frame
        Vec2 beganPos;
        Vec2 pos;
    };
    Finger* FindActive(bool mouse, int64_t sdlId);
    int FreeId() const;
    void Press(bool mouse, int64_t sdlId, Vec2 pos);
    void MoveTo(bool mouse, int64_t sdlId, Vec2 pos);
    void Release(bool mouse, int64_t sdlId, Vec2 pos);
    void CancelAll();
    void OutputSize(uint32_t windowId, int& w, int& h) const;
    Vec2 FromWindow(uint32_t windowId, float x, float y) const;
    Vec2 FromNormalised(uint32_t windowId, float x, float y) const;

    std::vector<Finger> _fingers;
    std::vector<Touch> _cancelled;  // fingers dropped this frame, reported first
    AppEvents _app;
    AppSignals _signals;
    bool _back = false;
    bool _hidden = false;
    static inline int64_t _touchesBegun = 0;
    int _outWidth = 0;
    int _outHeight = 0;
    std::function<void(int&, int&)> _provider;
};

}  // namespace eng
