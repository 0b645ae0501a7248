#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "game/core/Listener.h"

namespace eng {
class Collider2D;
}

namespace game {

// Follows every finger, finds the object under it with a short ray cast, and turns the finger's
// life into press, drag, tap and swipe calls on that object. Of several touch areas under the
// finger, the one drawn on top takes it. A touch that was down when a menu came down or went up,
// when the app went away, or that was cancelled, is forgotten: it never acts again.
class TouchController : public eng::Behaviour {
  public:
    struct TouchState {
        eng::Ref<eng::GameObject> gObj;
        eng::Vec2 startTouchPos{};
        eng::Vec2 currTouchPos{};
        eng::Vec2 prevTouchPos{};
        eng::Vec2 touchOffset{};
        bool isDragged = false;
        bool isEnded = false;
    };

    // Shared by every scene; the title door and the game manager set it when they start.
    static inline float dragThreshold = 2.0f;
    static constexpr float kRayLength = 0.5f;
    static constexpr float kSwipeVelocity = 160.0f;
    static constexpr size_t kMaxFingers = 16;

    void Awake() override;
    void Start() override;
    void Update() override;

    void OnOptionsDown() {
        _enabled = false;
        ForgetAll();
    }
    void OnOptionsUp() {
        _enabled = true;
        ForgetAll();
    }
    void OnGameOver() {
        _enabled = false;
        ForgetAll();
    }
    // A menu moved, or the app left: every finger down now is let go without a call.
    void OnMenuMoved() { ForgetAll(); }
    void ForgetAll();
    bool IsForgotten(int gestureID) const;

    void HandleTouchBegin(int gestureID, int touchID);
    void HandleTouchMoved(int gestureID, int touchID);
    void HandleTouchEnd(int gestureID, int touchID);
    static bool IsTouchable(const eng::GameObject* gObj);
    bool IsObjectAlreadyTouched(const eng::GameObject* newObj) const;

    bool enabledForTouches() const { return _enabled; }
    const TouchState* Find(int gestureID) const;
    size_t recordCount() const { return _touches.size(); }

  private:
    struct Record {
        int finger;
        TouchState state;
    };
    TouchState* FindRecord(int gestureID);
    // The accepted object under the finger, or nothing.
    eng::GameObject* HitTest(eng::Vec2 p) const;
    static eng::Vec2 WorldPointOf(int touchID);
    void Unforget(int gestureID);

    bool _enabled = true;
    std::vector<Record> _touches;                  // one record per finger, kept small and never reallocated
    std::vector<int> _forgotten;                   // fingers still down that must not act again
    mutable std::vector<eng::Collider2D*> _under;  // scratch of the hit test
};

}  // namespace game
