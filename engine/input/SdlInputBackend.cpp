/*
 * Turns SDL's event queue into at most one phase per touch and frame. HandleEvent only changes
 * state: the finger list, the app flags and the back flag. EmitFrame then reads that state and
 * writes the touches out, so several events for one finger collapse into one report. Fingers stay
 * in press order, and a lifted one remains listed until its end or cancel is reported. Positions
 * are converted to output pixels, y upwards, before they are stored. The order is BeginFrame,
 * events, EmitFrame; PollApp reads signals that last until the next BeginFrame.
 */
#include "engine/input/SdlInputBackend.h"

#include <SDL.h>

#include <algorithm>

#include "engine/input/TextEntry.h"

namespace eng {

namespace {
constexpr size_t kReserveFingers = 16;
}

SdlInputBackend::SdlInputBackend() {
    DisableTouchMouseEmulation();
    _fingers.reserve(kReserveFingers);
    _cancelled.reserve(kReserveFingers);
}

void SdlInputBackend::DisableTouchMouseEmulation() {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
}

void SdlInputBackend::SetOutputSize(int width, int height) {
    _outWidth = width;
    _outHeight = height;
}

void SdlInputBackend::SetOutputSizeProvider(std::function<void(int&, int&)> provider) {
    _provider = std::move(provider);
}

// The provider starts from the fixed size and may overwrite it. Unless both sides end up positive,
// the window's pixel size replaces them. The final clamp gives callers at least 1 by 1 even when
// the window id is unknown.
void SdlInputBackend::OutputSize(uint32_t windowId, int& w, int& h) const {
    w = _outWidth;
    h = _outHeight;
    if (_provider) _provider(w, h);
    if (w > 0 && h > 0) return;
    if (SDL_Window* win = SDL_GetWindowFromID(windowId)) SDL_GetWindowSizeInPixels(win, &w, &h);
    w = std::max(w, 1);
    h = std::max(h, 1);
}

// Scales points to output pixels and flips y. With an 800x600 window and a 1600x1200 output, (200,
// 150) gives x = 200 * 1600 / 800 = 400 and y = 1200 - 150 * 1200 / 600 = 900.
Vec2 SdlInputBackend::FromWindow(uint32_t windowId, float x, float y) const {
    int ow = 0, oh = 0;
    OutputSize(windowId, ow, oh);
    // Mouse coordinates are window points, which differ from pixels on high-density screens.
    int ww = ow, wh = oh;
    if (SDL_Window* win = SDL_GetWindowFromID(windowId)) SDL_GetWindowSize(win, &ww, &wh);
    // Both are divisors below, so a window reporting a zero size must not reach them.
    ww = std::max(ww, 1);
    wh = std::max(wh, 1);
    return {x * static_cast<float>(ow) / static_cast<float>(ww),
            static_cast<float>(oh) - y * static_cast<float>(oh) / static_cast<float>(wh)};
}

// SDL gives finger positions as fractions of the window, so the window's size in points is not
// needed: (0.25, 0.25) on 1600x1200 becomes (400, 900).
Vec2 SdlInputBackend::FromNormalised(uint32_t windowId, float x, float y) const {
    int ow = 0, oh = 0;
    OutputSize(windowId, ow, oh);
    return {x * static_cast<float>(ow), (1.0f - y) * static_cast<float>(oh)};
}

// Released fingers are passed over, so a new press before the old Ended has gone out starts a
// touch of its own. The pointer is into _fingers and does not outlast a push or an erase.
SdlInputBackend::Finger* SdlInputBackend::FindActive(bool mouse, int64_t sdlId) {
    for (Finger& f : _fingers)
        if (!f.released && f.mouse == mouse && (mouse || f.sdlId == sdlId)) return &f;
    return nullptr;
}

// Lifted fingers still in the list count as using their id. With 1 and 3 listed the result is 2.
int SdlInputBackend::FreeId() const {
    // The lowest id no current touch uses, as phones number their fingers.
    for (int id = 1;; ++id)
        if (std::none_of(_fingers.begin(), _fingers.end(),
                         [&](const Finger& f) { return !f.mouse && f.id == id; }))
            return id;
}

void SdlInputBackend::Press(bool mouse, int64_t sdlId, Vec2 pos) {
    if (FindActive(mouse, sdlId)) return;  // a repeated down for a touch we already follow
    Finger f;
    f.id = mouse ? kMouseFinger : FreeId();
    f.sdlId = sdlId;
    f.mouse = mouse;
    f.beganPos = f.pos = pos;
    _fingers.push_back(f);
}

// An unchanged position leaves the finger Stationary. Of several moves in a frame only the last
// position is reported.
void SdlInputBackend::MoveTo(bool mouse, int64_t sdlId, Vec2 pos) {
    Finger* f = FindActive(mouse, sdlId);
    if (!f || f->pos == pos) return;
    f->pos = pos;
    f->moved = true;
}

// The finger is only marked here; the last position travels with Ended, without a separate Moved.
void SdlInputBackend::Release(bool mouse, int64_t sdlId, Vec2 pos) {
    Finger* f = FindActive(mouse, sdlId);
    if (!f) return;
    f->pos = pos;
    f->released = true;
}

// A touch whose Began was never reported vanishes silently, since its reader never saw it. Later
// motion or release events for the dropped fingers find no match and are ignored.
void SdlInputBackend::CancelAll() {
    for (const Finger& f : _fingers)
        if (f.begun) _cancelled.push_back({f.id, TouchPhase::Canceled, f.pos});
    _fingers.clear();
}

// Fingers, pending cancels and _hidden are kept, as they span frames.
void SdlInputBackend::BeginFrame() {
    _app = {};
    _signals = {};
    _back = false;
}

void SdlInputBackend::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            _app.quitRequested = true;
            break;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
            _app.didEnterBackground = true;
            _signals.away = true;
            // Order within a frame matters: away then back leaves both set, while back then away
            // leaves only away.
            _signals.back = false;
            CancelAll();
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            _app.didEnterForeground = true;
            _signals.back = true;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                // A hidden window (a browser tab in the background) is away even where no focus
                // event comes with it.
                case SDL_WINDOWEVENT_HIDDEN:
                    // Remembered so that SHOWN counts as a return only after a hide, not when the
                    // window first appears.
                    _hidden = true;
                    [[fallthrough]];
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                    _app.focusLost = true;
                    _signals.away = true;
                    _signals.back = false;
                    CancelAll();
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    _app.focusGained = true;
                    _signals.back = true;
                    break;
                case SDL_WINDOWEVENT_SHOWN:
                    if (_hidden) {
                        _app.focusGained = true;
                        _signals.back = true;
                    }
                    _hidden = false;
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED: {
                    _app.resized = true;
                    _app.width = e.window.data1;
                    _app.height = e.window.data2;
                    if (SDL_Window* win = SDL_GetWindowFromID(e.window.windowID))
                        SDL_GetWindowSizeInPixels(win, &_app.width, &_app.height);
                    break;
                }
                default:
                    break;
            }
            break;
        case SDL_TEXTINPUT:
            TextEntry::Type(e.text.text);
            break;
        case SDL_KEYDOWN:
            // Key repeats count here, so holding Backspace keeps erasing, while the back key below
            // ignores them.
            if (TextEntry::active() && e.key.keysym.scancode == SDL_SCANCODE_BACKSPACE) TextEntry::Erase();
            if (TextEntry::active() && (e.key.keysym.scancode == SDL_SCANCODE_RETURN ||
                                        e.key.keysym.scancode == SDL_SCANCODE_KP_ENTER))
                TextEntry::Submit();
            if (!e.key.repeat && (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE ||
                                  e.key.keysym.scancode == SDL_SCANCODE_AC_BACK))
                _back = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Mouse events that SDL made up from a finger would double the touch.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            const Vec2 p =
                FromWindow(e.button.windowID, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            if (e.type == SDL_MOUSEBUTTONDOWN)
                Press(true, 0, p);
            else
                Release(true, 0, p);
            break;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            MoveTo(true, 0,
                   FromWindow(e.motion.windowID, static_cast<float>(e.motion.x),
                              static_cast<float>(e.motion.y)));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const Vec2 p = FromNormalised(e.tfinger.windowID, e.tfinger.x, e.tfinger.y);
            const int64_t id = static_cast<int64_t>(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN)
                Press(false, id, p);
            else if (e.type == SDL_FINGERMOTION)
                MoveTo(false, id, p);
            else
                Release(false, id, p);
            break;
        }
        default:
            break;
    }
}

void SdlInputBackend::EmitFrame(std::vector<Touch>& out, bool& backPressed) {
    out.insert(out.end(), _cancelled.begin(), _cancelled.end());
    _cancelled.clear();
    for (size_t i = 0; i < _fingers.size(); ++i) {
        Finger& f = _fingers[i];
        if (!f.begun) {
            // A new touch on an id whose last touch has not reported its end yet waits a frame.
            const bool idBusy =
                std::any_of(_fingers.begin(), _fingers.begin() + static_cast<std::ptrdiff_t>(i),
                            [&](const Finger& g) { return g.id == f.id && g.mouse == f.mouse; });
            // Only the mouse can wait here: it reuses one id for each press, while FreeId avoids
            // ids still listed.
            if (idBusy) continue;
            f.begun = true;
            // Pressed at (10, 10) and dragged to (20, 10) within one poll, the touch reports Began
            // at (10, 10) now and Moved to (20, 10) next frame.
            f.moved = !(f.pos == f.beganPos);
            ++_touchesBegun;
            out.push_back({f.id, TouchPhase::Began, f.beganPos});
        } else if (f.released) {
            // Erasing here would shift the indices the loop and the id check rely on, so removal
            // waits until after it.
            f.ended = true;
            out.push_back({f.id, TouchPhase::Ended, f.pos});
        } else if (f.moved) {
            f.moved = false;
            out.push_back({f.id, TouchPhase::Moved, f.pos});
        } else {
            out.push_back({f.id, TouchPhase::Stationary, f.pos});
        }
    }
    std::erase_if(_fingers, [](const Finger& f) { return f.ended; });
    backPressed = backPressed || _back;
}

// Merges into signals already in out. An earlier back is dropped if this frame went away, unless
// focus also returned afterwards.
void SdlInputBackend::PollApp(AppSignals& out) {
    out.away = out.away || _signals.away;
    out.back = (out.back && !_signals.away) || _signals.back;
}

void SdlInputBackend::Poll(std::vector<Touch>& out, bool& backPressed) {
    BeginFrame();
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e);
    EmitFrame(out, backPressed);
}

}  // namespace eng

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
// The page's smoke test compares the touches it sent with the ones the game took.
extern "C" EMSCRIPTEN_KEEPALIVE double sushi_touches_begun() {
    return static_cast<double>(eng::SdlInputBackend::touchesBegun());
}
#endif
