#include "engine/core/Engine.h"

#include "engine/core/MainThreadQueue.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace eng {

void Engine::Step(float realDelta) {
    World& w = World::Get();
    MainThreadQueue::Drain();
    for (ISystem* s : w.systems()) s->PollInput();
    Time::Advance(realDelta);
    for (ISystem* s : w.systems()) s->Physics(Time::deltaTime);
    w.StartAndUpdate();
    w.routines().ResumeFrame();
    for (ISystem* s : w.systems()) s->Animate();
    w.LateUpdate();
    for (ISystem* s : w.systems()) s->Render();
    w.routines().ResumeEndOfFrame();
    w.FlushDestroyed();
    for (ISystem* s : w.systems()) s->EndFrame();
    SceneManager::ApplyPendingLoad();
}

void Engine::Reset() {
    World::ResetAll();
    SceneManager::Reset();
    MainThreadQueue::Clear();
    Time::Reset();
}

}  // namespace eng
