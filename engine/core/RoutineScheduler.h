#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace eng {

class GameObject;
using RoutineId = uint64_t;

// Keeps every running routine with its host; a routine dies with its host object.
class RoutineScheduler {
  public:
    RoutineScheduler();
    ~RoutineScheduler();
    RoutineId Start(GameObject* host, Routine routine);
    void Stop(RoutineId id);
    void StopAll(const GameObject* host);
    bool IsRunning(RoutineId id) const;

    // Step 5 of the frame: resumes routines whose wait has passed.
    void ResumeFrame();
    // Step 7: resumes routines waiting for the end of the frame.
    void ResumeEndOfFrame();
    void Clear();
    size_t count() const;

  private:
    struct Entry {
        Routine::Handle root;
        GameObject* host;
        std::weak_ptr<LifeToken> hostLife;
        RoutineId id;
        int64_t startedFrame;
        bool stopRequested;
    };
    void Pass(bool endOfFrame);
    bool Ready(Routine::Handle leaf, bool endOfFrame) const;
    void Compact();

    std::vector<Entry> _entries;
    RoutineId _nextId = 1;
    int _running = 0;  // nesting of passes, so Stop from inside a routine is deferred
};

}  // namespace eng
