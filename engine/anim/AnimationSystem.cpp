#include "engine/anim/AnimationSystem.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/MainThreadQueue.h"

namespace eng {

AnimationSystem::AnimationSystem() {
    _animators.reserve(256);
}

AnimationSystem& AnimationSystem::Get() {
    static AnimationSystem system;
    return system;
}

bool AnimationSystem::IsInstalled() {
    const auto& systems = World::Get().systems();
    return std::find(systems.begin(), systems.end(), &Get()) != systems.end();
}

void AnimationSystem::Install() {
    if (!IsInstalled()) World::Get().AddSystem(&Get());
}

void AnimationSystem::Register(Animator* a) {
    _animators.push_back(a);
    if (_installPosted || IsInstalled()) return;
    // Not now: we may be inside another system's turn, whose list must not grow under it.
    _installPosted = true;
    MainThreadQueue::Post([] {
        Get()._installPosted = false;
        Install();
    });
}

void AnimationSystem::Unregister(Animator* a) {
    auto it = std::find(_animators.begin(), _animators.end(), a);
    if (it == _animators.end()) return;
    *it = nullptr;
    _dirty = true;
    if (_depth == 0) Compact();
}

void AnimationSystem::Compact() {
    if (!_dirty) return;
    _animators.erase(std::remove(_animators.begin(), _animators.end(), nullptr), _animators.end());
    _dirty = false;
    // A reset may have dropped the posted install with the rest of the queue.
    if (_animators.empty()) _installPosted = false;
}

size_t AnimationSystem::animatorCount() const {
    return static_cast<size_t>(
        std::count_if(_animators.begin(), _animators.end(), [](Animator* a) { return a; }));
}

void AnimationSystem::Animate() {
    ++_depth;
    // Index loop: callbacks may create animators (taken this frame too) or remove them.
    for (size_t i = 0; i < _animators.size(); ++i) {
        Animator* a = _animators[i];
        if (!a || !a->isActiveAndEnabled() || a->IsDestroying()) continue;
        a->Update(a->ClockDelta());
    }
    --_depth;
    if (_depth == 0) Compact();
}

}  // namespace eng
