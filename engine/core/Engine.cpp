/*
 * Runs one frame by calling the world's phases, script updates and routine resumes in a fixed
 * sequence, and clears the same shared state for a fresh run.
 */
#include "engine/core/Engine.h"

#include "engine/core/MainThreadQueue.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace eng {

void Engine::Step(float realDelta) {
    World& w = World::Get();
    MainThreadQueue::Drain();
    w.RunPhase(Phase::PollInput);
    w.RunPhase(Phase::AppSignals);
    Time::Advance(realDelta);
    w.RunPhase(Phase::Physics);
    w.RunPhase(Phase::AudioClock);
    w.RunPhase(Phase::RouteTouches);
    w.StartAndUpdate();
    w.routines().ResumeFrame();
    w.RunPhase(Phase::Animate);
    w.RunPhase(Phase::Particles);
    w.LateUpdate();
    w.RunPhase(Phase::Render);
    w.routines().ResumeEndOfFrame();
    w.FlushDestroyed();
    w.RunPhase(Phase::AudioOutput);
    // Comes last, so a load asked for during the frame waits until the phases and updates above
    // have run.
    SceneManager::ApplyPendingLoad();
}

void Engine::Reset() {
    World::ResetAll();
    SceneManager::Reset();
    MainThreadQueue::Clear();
    Time::Reset();
}

}  // namespace eng
