/*
 * Turns the raw touches of a frame into press, drag, tap and swipe calls on game objects. Update
 * first drops cancelled touches and clears old ids from the forgotten list, then sends the
 * remaining touches by phase to the begin, move and end handlers. Each followed finger has one
 * record, which holds its object and positions from landing to lifting. Handlers may call back
 * into this class, so a record has to be looked up again after each call out.
 */
#include "game/input/TouchController.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/SpriteRenderer.h"
#include "game/core/EventManager.h"
#include "game/core/MyUtils.h"
#include "game/input/ISwipeHandler.h"
#include "game/input/ITapHandler.h"

namespace game {

// Room for the full number of fingers is taken at once, so adding a record within the limit never
// moves the others in memory.
void TouchController::Awake() {
    _touches.reserve(kMaxFingers);
    _forgotten.reserve(kMaxFingers);
    _under.reserve(kMaxFingers);
}

void TouchController::Start() {
    EventManager::StartListening(events::OptionsDown, Listener::Of<&TouchController::OnOptionsDown>(this));
    EventManager::StartListening(events::OptionsUp, Listener::Of<&TouchController::OnOptionsUp>(this));
    EventManager::StartListening(events::GameOver, Listener::Of<&TouchController::OnGameOver>(this));
    // The continue offer's panel: coming down, down, going up with the countdown's end.
    EventManager::StartListening(events::ContinueMenu, Listener::Of<&TouchController::OnMenuMoved>(this));
    EventManager::StartListening(events::ContinueDown, Listener::Of<&TouchController::OnMenuMoved>(this));
    EventManager::StartListening(events::Resume, Listener::Of<&TouchController::OnMenuMoved>(this));
}

void TouchController::Unforget(int gestureID) {
    std::erase(_forgotten, gestureID);
}

bool TouchController::IsForgotten(int gestureID) const {
    return std::find(_forgotten.begin(), _forgotten.end(), gestureID) != _forgotten.end();
}

// Drops the records, so a later end finds nothing and makes no tap or swipe, and lists the fingers
// so that their moves are skipped too. A touch already ending needs no entry from the second loop,
// because it has no moves left to ignore.
void TouchController::ForgetAll() {
    // Fingers followed, and fingers down that were never followed (landed while disabled).
    for (const Record& r : _touches)
        if (!IsForgotten(r.finger)) _forgotten.push_back(r.finger);
    _touches.clear();
    for (const eng::Touch& t : eng::Input::gameTouches())
        if (t.phase != eng::TouchPhase::Ended && t.phase != eng::TouchPhase::Canceled &&
            !IsForgotten(t.fingerId) && _forgotten.size() < kMaxFingers)
            _forgotten.push_back(t.fingerId);
}

void TouchController::Update() {
    const auto& touches = eng::Input::gameTouches();
    // Must come before the loop below, so that a touch ending in this same frame is taken off the
    // forgotten list again.
    if (eng::Input::app().away) ForgetAll();
    // Watched even while disabled, so no end is missed. A cancelled touch never acts; a touch
    // that begins is a new one, whatever its id did before.
    for (const eng::Touch& t : touches) {
        if (t.phase == eng::TouchPhase::Canceled)
            std::erase_if(_touches, [&](const Record& r) { return r.finger == t.fingerId; });
        // Began, Ended and Canceled all free the id. An ended touch that was forgotten still
        // reaches HandleTouchEnd, which finds no record and returns.
        if (t.phase != eng::TouchPhase::Moved && t.phase != eng::TouchPhase::Stationary) Unforget(t.fingerId);
    }
    if (!_enabled || touches.empty()) return;
    for (size_t i = 0; i < touches.size(); ++i) {
        const eng::Touch& t = touches[i];
        const int index = static_cast<int>(i);
        if (IsForgotten(t.fingerId)) continue;
        switch (t.phase) {
            case eng::TouchPhase::Began:
                HandleTouchBegin(t.fingerId, index);
                break;
            case eng::TouchPhase::Moved:
                HandleTouchMoved(t.fingerId, index);
                break;
            case eng::TouchPhase::Ended:
                HandleTouchEnd(t.fingerId, index);
                break;
            default:
                break;
        }
    }
}

// touchID is the position in this frame's touch list, not the finger's id, so it must not be kept
// for a later frame.
eng::Vec2 TouchController::WorldPointOf(int touchID) {
    const eng::Touch& t = eng::Input::gameTouches()[static_cast<size_t>(touchID)];
    return MyUtils::GetTouchWorldPosition({t.position.x, t.position.y, 0.0f});
}

// The pointer holds only until a record is erased or the list is cleared, since erasing shifts the
// records behind it. Null means the finger is not followed.
TouchController::TouchState* TouchController::FindRecord(int gestureID) {
    for (auto& r : _touches)
        if (r.finger == gestureID) return &r.state;
    return nullptr;
}

const TouchController::TouchState* TouchController::Find(int gestureID) const {
    for (auto& r : _touches)
        if (r.finger == gestureID) return &r.state;
    return nullptr;
}

bool TouchController::IsTouchable(const eng::GameObject* gObj) {
    return MyUtils::GetInterface<ITapHandler>(gObj) || MyUtils::GetInterface<ISwipeHandler>(gObj);
}

// The null check matters: a finger that landed on nothing has an empty object in its record, which
// would otherwise match a null argument.
bool TouchController::IsObjectAlreadyTouched(const eng::GameObject* newObj) const {
    for (auto& r : _touches)
        if (r.state.gObj.Get() == newObj && newObj) return true;
    return false;
}

namespace {

// Where a touch area stands in the drawing: its sprite's sorting order, then creation. An area
// without a sprite of its own or on its body's object lies under everything drawn.
struct DrawRank {
    int order = std::numeric_limits<int>::min();
    uint64_t index = 0;
    bool operator>(const DrawRank& o) const { return order != o.order ? order > o.order : index > o.index; }
};

// The area's own sprite is preferred, then the one on its body's object. Order 5 lies over order
// 3, and of two areas at order 5 the one with the higher draw index wins.
DrawRank RankOf(const eng::Collider2D* c) {
    const eng::SpriteRenderer* r = c->gameObject()->GetComponent<eng::SpriteRenderer>();
    if (!r)
        if (const eng::GameObject* body = c->bodyObject()) r = body->GetComponent<eng::SpriteRenderer>();
    return r ? DrawRank{r->drawOrder(), r->drawIndex()} : DrawRank{};
}

}  // namespace

eng::GameObject* TouchController::HitTest(eng::Vec2 p) const {
    // Touch areas holding the finger's point: the player means the one drawn on top.
    eng::Physics2D::OverlapPointAll(p, _under);
    if (!_under.empty()) {
        const eng::Collider2D* top = nullptr;
        DrawRank topRank;
        // Areas that take neither taps nor swipes are passed over, so a plain collider drawn on
        // top does not block a plate beneath it.
        for (const eng::Collider2D* c : _under) {
            if (!IsTouchable(c->gameObject())) continue;
            const DrawRank rank = RankOf(c);
            if (!top || rank > topRank) {
                top = c;
                topRank = rank;
            }
        }
        eng::GameObject* candidate = top ? top->bodyObject() : nullptr;
        // The area is judged by its own object, but the body's object is returned. If another
        // finger holds that one, the result is nothing, not the next area below, so one object
        // never answers two fingers.
        return candidate && !IsObjectAlreadyTouched(candidate) ? candidate : nullptr;
    }
    // Nothing under the finger: the ray points away from the world origin through it. At the
    // origin itself there is no direction.
    if (p.x == 0.0f && p.y == 0.0f) return nullptr;
    const eng::RaycastHit2D hit = eng::Physics2D::Raycast(p, p, kRayLength);
    if (!hit || !IsTouchable(hit.collider->gameObject())) return nullptr;
    if (IsObjectAlreadyTouched(hit.gameObject)) return nullptr;
    return hit.gameObject;
}

void TouchController::HandleTouchBegin(int gestureID, int touchID) {
    if (FindRecord(gestureID)) return;  // a stale record from a touch lifted while disabled
    if (_touches.size() >= kMaxFingers) {
        eng::Log::WarningOnce("touch-records", "more than %zu fingers at once; extra fingers are ignored",
                              kMaxFingers);
        return;
    }
    const eng::Vec2 p = WorldPointOf(touchID);
    // The record is made even when nothing lies under the finger, so that HandleTouchMoved can
    // give it an object once it slides onto one.
    _touches.push_back({gestureID, TouchState{}});
    TouchState& s = _touches.back().state;
    s.prevTouchPos = p;
    s.currTouchPos = p;
    if (eng::GameObject* o = HitTest(p)) {
        s.gObj = o;
        if (auto* tap = MyUtils::GetInterface<ITapHandler>(o)) tap->OnPress();
        // OnPress may have ended or moved things; the record is found again by finger.
        TouchState* rec = FindRecord(gestureID);
        if (!rec) return;
        rec->gObj = o;
        // The start is the point where the first object was taken, not where the finger landed. A
        // zero start counts as not yet set.
        if (rec->startTouchPos == eng::Vec2{}) rec->startTouchPos = p;
        // Distance from finger to object at the grab: object at (5, 2) and finger at (4, 1) give
        // (1, 1). Adding it to the finger's point gives the object's place without a jump to the
        // finger.
        rec->touchOffset = o->transform().position() - p;
    }
}

void TouchController::HandleTouchMoved(int gestureID, int touchID) {
    TouchState* s = FindRecord(gestureID);
    if (!s) return;
    const eng::Vec2 p = WorldPointOf(touchID);
    eng::GameObject* candidate = HitTest(p);
    if (s->gObj) {
        s->prevTouchPos = s->currTouchPos;
        s->currTouchPos = p;
        // With the threshold at 2, a finger that started at (1, 1) is still a tap at (1, 2.5), 1.5
        // away, and a drag at (1, 3.5), 2.5 away. The flag is never lowered, so coming back to the
        // start does not make it a tap again.
        if (eng::Vec2::Distance(p, s->startTouchPos) > dragThreshold) s->isDragged = true;
    } else if (candidate) {
        if (auto* tap = MyUtils::GetInterface<ITapHandler>(candidate)) tap->OnPress();
        s = FindRecord(gestureID);
        if (!s) return;
        s->gObj = candidate;
        if (s->startTouchPos == eng::Vec2{}) s->startTouchPos = p;
        s->touchOffset = candidate->transform().position() - p;
    }
    // Runs in the same move that crosses the threshold, so the first drag call is not a frame
    // late.
    if (s->isDragged) {
        if (auto* swipe = MyUtils::GetInterface<ISwipeHandler>(s->gObj.Get()))
            swipe->OnDrag(s->currTouchPos, s->touchOffset, s->startTouchPos);
    }
}

// The end's own position is not read: a swipe is measured to the point of the last move handled.
void TouchController::HandleTouchEnd(int gestureID, int /*touchID*/) {
    TouchState* s = FindRecord(gestureID);
    if (!s) return;
    // Copy what the calls need: a handler may start or end other touches.
    const TouchState state = *s;
    // A dragged finger never taps. If its object takes no swipes, the touch ends without a call.
    if (state.isDragged) {
        if (auto* swipe = MyUtils::GetInterface<ISwipeHandler>(state.gObj.Get())) {
            const float a = MyUtils::ComputeAngle(state.startTouchPos, state.currTouchPos);
            // The sign follows the vertical direction, with a level swipe counted as upward.
            const float sign = (state.currTouchPos.y - state.startTouchPos.y) >= 0.0f ? 1.0f : -1.0f;
            // The delta points from the end back to the start: a swipe from (1, 1) to (4, 2)
            // passes (-3, -1).
            swipe->OnSwipe(-(a * sign), kSwipeVelocity, state.startTouchPos - state.currTouchPos);
        }
    } else if (auto* tap = MyUtils::GetInterface<ITapHandler>(state.gObj.Get())) {
        tap->OnTap();
    }
    // The call above may have cleared or shifted the records, so the earlier pointer cannot be
    // used and the finger is searched for again.
    auto it = std::find_if(_touches.begin(), _touches.end(),
                           [&](const Record& r) { return r.finger == gestureID; });
    if (it != _touches.end()) {
        it->state.isEnded = true;
        _touches.erase(it);
    }
}

}  // namespace game
