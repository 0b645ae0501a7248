#include "game/input/TouchController.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "game/core/EventManager.h"
#include "game/core/MyUtils.h"
#include "game/input/ISwipeHandler.h"
#include "game/input/ITapHandler.h"

namespace game {

void TouchController::Awake() { _touches.reserve(kMaxFingers); }

void TouchController::Start() {
    EventManager::StartListening("OptionsDown", Listener::Of<&TouchController::OnOptionsDown>(this));
    EventManager::StartListening("OptionsUp", Listener::Of<&TouchController::OnOptionsUp>(this));
    EventManager::StartListening("GameOver", Listener::Of<&TouchController::OnGameOver>(this));
}

void TouchController::Update() {
    const auto& touches = eng::Input::gameTouches();
    if (!_enabled || touches.empty()) return;
    for (size_t i = 0; i < touches.size(); ++i) {
        const eng::Touch& t = touches[i];
        const int index = static_cast<int>(i);
        switch (t.phase) {
            case eng::TouchPhase::Began: HandleTouchBegin(t.fingerId, index); break;
            case eng::TouchPhase::Moved: HandleTouchMoved(t.fingerId, index); break;
            case eng::TouchPhase::Ended: HandleTouchEnd(t.fingerId, index); break;
            default: break;
        }
    }
}

eng::Vec2 TouchController::WorldPointOf(int touchID) {
    const eng::Touch& t = eng::Input::gameTouches()[static_cast<size_t>(touchID)];
    return MyUtils::GetTouchWorldPosition({t.position.x, t.position.y, 0.0f});
}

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

bool TouchController::IsObjectAlreadyTouched(const eng::GameObject* newObj) const {
    for (auto& r : _touches)
        if (r.state.gObj.Get() == newObj && newObj) return true;
    return false;
}

eng::GameObject* TouchController::HitTest(eng::Vec2 p) const {
    // The ray points away from the world origin through the finger; a collider holding the
    // finger's point is hit at distance 0 either way. At the origin itself there is no direction.
    eng::RaycastHit2D hit;
    if (p.x == 0.0f && p.y == 0.0f) {
        if (eng::Collider2D* c = eng::Physics2D::OverlapPoint(p)) {
            hit.collider = c;
            hit.gameObject = c->bodyObject();
        }
    } else {
        hit = eng::Physics2D::Raycast(p, p, kRayLength);
    }
    if (!hit) return nullptr;
    eng::GameObject* candidate = hit.gameObject;
    if (!IsTouchable(hit.collider->gameObject())) return nullptr;
    if (IsObjectAlreadyTouched(candidate)) return nullptr;
    return candidate;
}

void TouchController::HandleTouchBegin(int gestureID, int touchID) {
    if (FindRecord(gestureID)) return;  // a stale record from a touch lifted while disabled
    if (_touches.size() >= kMaxFingers) {
        eng::Log::WarningOnce("touch-records", "more than %zu fingers at once; extra fingers are ignored", kMaxFingers);
        return;
    }
    const eng::Vec2 p = WorldPointOf(touchID);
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
        if (rec->startTouchPos == eng::Vec2{}) rec->startTouchPos = p;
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
        if (eng::Vec2::Distance(p, s->startTouchPos) > dragThreshold) s->isDragged = true;
    } else if (candidate) {
        if (auto* tap = MyUtils::GetInterface<ITapHandler>(candidate)) tap->OnPress();
        s = FindRecord(gestureID);
        if (!s) return;
        s->gObj = candidate;
        if (s->startTouchPos == eng::Vec2{}) s->startTouchPos = p;
        s->touchOffset = candidate->transform().position() - p;
    }
    if (s->isDragged) {
        if (auto* swipe = MyUtils::GetInterface<ISwipeHandler>(s->gObj.Get()))
            swipe->OnDrag(s->currTouchPos, s->touchOffset, s->startTouchPos);
    }
}

void TouchController::HandleTouchEnd(int gestureID, int /*touchID*/) {
    TouchState* s = FindRecord(gestureID);
    if (!s) return;
    // Copy what the calls need: a handler may start or end other touches.
    const TouchState state = *s;
    if (state.isDragged) {
        if (auto* swipe = MyUtils::GetInterface<ISwipeHandler>(state.gObj.Get())) {
            const float a = MyUtils::ComputeAngle(state.startTouchPos, state.currTouchPos);
            const float sign = (state.currTouchPos.y - state.startTouchPos.y) >= 0.0f ? 1.0f : -1.0f;
            swipe->OnSwipe(-(a * sign), kSwipeVelocity, state.startTouchPos - state.currTouchPos);
        }
    } else if (auto* tap = MyUtils::GetInterface<ITapHandler>(state.gObj.Get())) {
        tap->OnTap();
    }
    auto it = std::find_if(_touches.begin(), _touches.end(), [&](const Record& r) { return r.finger == gestureID; });
    if (it != _touches.end()) {
        it->state.isEnded = true;
        _touches.erase(it);
    }
}

}  // namespace game
