#pragma once
#include "engine/core/Component.h"
#include "engine/core/World.h"
#include "engine/render/ParticleSystem.h"

namespace game {

// Removes a one-shot effect once its particles are gone.
class AutoDestroyingParticleSystem : public eng::Behaviour {
public:
    void Update() override {
        auto* ps = gameObject()->GetComponentInChildren<eng::ParticleSystem>();
        if (!ps || !ps->IsAlive()) eng::Destroy(gameObject());
    }
};

}  // namespace game
