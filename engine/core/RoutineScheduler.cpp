/*
 * Owns the coroutine frames of started routines, from Start until Compact or Clear destroys them.
 * Each pass follows an entry down to its innermost child, tests that child's wait and resumes it
 * if the wait is over. Stopping only flags entries, and _running counts the resumes and passes
 * under way, so frames are removed once the outermost one has finished.
 */
#include "engine/core/RoutineScheduler.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace eng {

RoutineScheduler::RoutineScheduler() {
    _entries.reserve(64);
}
RoutineScheduler::~RoutineScheduler() {
    Clear();
}

// Only the innermost routine holds a real wait; those above it are waiting for a child. When the
// child ends, its final awaiter unlinks it and carries straight on in the parent.
static Routine::Handle Leaf(Routine::Handle h) {
    while (h.promise().child) h = h.promise().child;
    return h;
}

RoutineId RoutineScheduler::Start(GameObject* host, Routine routine) {
    Routine::Handle h = routine.Release();
    // 0 is never a real id, as _nextId starts at 1.
    if (!h) return 0;
    RoutineId id = _nextId++;
    _entries.push_back(
        {h, host, host ? host->lifeToken() : std::weak_ptr<LifeToken>{}, id, Time::frameCount, false});
    // Runs synchronously up to its first wait, like a call.
    ++_running;
    // Goes through h, not the entry: the routine may start others, and the growing vector can move
    // its entries.
    h.resume();
    --_running;
    if (_running == 0) Compact();
    return id;
}

void RoutineScheduler::Stop(RoutineId id) {
    for (auto& e : _entries)
        if (e.id == id) e.stopRequested = true;
    // A routine may stop itself, and destroying a frame that is still executing is undefined. It
    // runs on to its next wait and is removed afterwards.
    if (_running == 0) Compact();
}

void RoutineScheduler::StopAll(const GameObject* host) {
    for (auto& e : _entries)
        if (e.host == host) e.stopRequested = true;
    if (_running == 0) Compact();
}

bool RoutineScheduler::IsRunning(RoutineId id) const {
    for (auto& e : _entries)
        if (e.id == id) return !e.stopRequested && !e.root.promise().done;
    return false;
}

bool RoutineScheduler::Ready(Routine::Handle leaf, bool endOfFrame) const {
    auto& p = leaf.promise();
    if (endOfFrame) return p.wait == Routine::WaitKind::EndOfFrame;
    switch (p.wait) {
        case Routine::WaitKind::NextFrame:
            return true;
        case Routine::WaitKind::GameSeconds:
            return Time::time >= p.until;
        case Routine::WaitKind::RealSeconds:
            return Time::unscaledTime >= p.until;
        case Routine::WaitKind::Until:
            return p.predicate(p.predicateState);
        case Routine::WaitKind::EndOfFrame:
            return false;
        case Routine::WaitKind::Child:
            return false;
    }
    return false;
}

void RoutineScheduler::Pass(bool endOfFrame) {
    ++_running;
    const size_t n = _entries.size();  // routines started during the pass wait for the next one
    for (size_t i = 0; i < n; ++i) {
        // This reference holds only until the resume below, which may add entries and reallocate
        // the vector.
        Entry& e = _entries[i];
        if (e.stopRequested || e.root.promise().done) continue;
        // Must come before host is dereferenced. A routine with a null host skips both host checks
        // and is tied to no object's life.
        if (e.host && e.hostLife.expired()) {
            e.stopRequested = true;
            continue;
        }
        if (e.host && e.host->IsDestroying()) continue;  // gone at the end of this frame
        // A routine started this frame waits at least until the next one.
        if (!endOfFrame && e.startedFrame == Time::frameCount) continue;
        Routine::Handle leaf = Leaf(e.root);
        if (!Ready(leaf, endOfFrame)) continue;
        leaf.resume();
    }
    --_running;
    Compact();
}

void RoutineScheduler::ResumeFrame() {
    Pass(false);
}
void RoutineScheduler::ResumeEndOfFrame() {
    Pass(true);
}

void RoutineScheduler::Compact() {
    if (_running) return;
    // Destroying a frame may run destructors that stop other routines; loop until stable.
    for (;;) {
        auto it = std::find_if(_entries.begin(), _entries.end(), [](const Entry& e) {
            return e.stopRequested || e.root.promise().done || (e.host && e.hostLife.expired());
        });
        if (it == _entries.end()) return;
        Routine::Handle h = it->root;
        // Erased before its frame is destroyed, since a destructor calling Stop re-enters Compact
        // and would otherwise find the same entry and destroy it twice.
        _entries.erase(it);
        h.destroy();
    }
}

void RoutineScheduler::Clear() {
    // Emptied first, so destructors that stop other routines find no entries to destroy a second
    // time.
    auto entries = std::move(_entries);
    _entries.clear();
    for (auto& e : entries) e.root.destroy();
}

size_t RoutineScheduler::count() const {
    return _entries.size();
}

}  // namespace eng
