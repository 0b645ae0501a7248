/*
 * Holds one frame's touches, back key and app signals, and tracks which fingers the UI has
 * claimed. Poll or Inject replaces the frame's data and rebuilds the game's filtered list.
 */
#include "engine/input/Input.h"

#include <algorithm>

namespace eng {

void Input::ReleaseEndedClaims() {
    // A claim lasts until the frame after its finger lifted.
    for (const Touch& t : _touches)
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled)
            _claimed.erase(std::remove(_claimed.begin(), _claimed.end(), t.fingerId), _claimed.end());
}

void Input::Poll() {
    // Must come before the touches are replaced, as it looks for lifted fingers in the previous
    // frame's list.
    ReleaseEndedClaims();
    _touches.clear();
    _back = false;
    _app = {};
    if (_backend) {
        _backend->Poll(_touches, _back);
        _backend->PollApp(_app);
    }
    RebuildGameTouches();
}

void Input::Inject(const std::vector<Touch>& touches, bool back) {
    ReleaseEndedClaims();
    _touches.assign(touches.begin(), touches.end());
    _back = back;
    _app = {};
    RebuildGameTouches();
}

void Input::Claim(int fingerId) {
    if (!IsClaimed(fingerId)) _claimed.push_back(fingerId);
}

bool Input::IsClaimed(int fingerId) {
    return std::find(_claimed.begin(), _claimed.end(), fingerId) != _claimed.end();
}

// Claim does not filter by itself: a touch claimed after the poll stays in gameTouches() until
// this runs again.
void Input::RebuildGameTouches() {
    _gameTouches.clear();
    for (const Touch& t : _touches)
        if (!IsClaimed(t.fingerId)) _gameTouches.push_back(t);
}

// The touches stay listed so readers can see the cancelled phase, while the claims are dropped at
// once.
void Input::CancelAll() {
    for (Touch& t : _touches) t.phase = TouchPhase::Canceled;
    for (Touch& t : _gameTouches) t.phase = TouchPhase::Canceled;
    _claimed.clear();
}

void Input::Clear() {
    _touches.clear();
    _gameTouches.clear();
    _claimed.clear();
    _back = false;
    _app = {};
}

}  // namespace eng
