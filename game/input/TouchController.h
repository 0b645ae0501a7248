#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "game/core/Listener.h"

namespace game {

// Follows every finger, finds the object under it with a short ray cast, and turns the finger's
// life into press, drag, tap and swipe calls on that object.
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

    void OnOptionsDown(const Payload&) { _enabled = false; }
    void OnOptionsUp(const Payload&) { _enabled = true; }
    void OnGameOver(const Payload&) { _enabled = false; }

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

    bool _enabled = true;
    std::vector<Record> _touches;  // one record per finger, kept small and never reallocated
};

}  // namespace game
