#pragma once
#include "engine/core/Component.h"
#include "engine/core/World.h"
#include "engine/render/ParticleSystem.h"
#include "game/dishes/EffectPool.h"

namespace game {

// Removes a one-shot effect once its particles are gone (back to its pool when it came from one).
class AutoDestroyingParticleSystem : public eng::Behaviour {
  public:
    void Update() override {
        auto* ps = gameObject()->GetComponentInChildren<eng::ParticleSystem>();
        if (!ps || !ps->IsAlive()) EffectPool::Give(gameObject());
    }
};

}  // namespace game
