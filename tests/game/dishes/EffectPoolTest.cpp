#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/Prefabs.h"
#include "engine/core/Random.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "game/core/Templates.h"
#include "game/dishes/EffectPool.h"
#include "tests/game/dishes/DishWorld.h"

namespace {

const eng::TemplateKey& kBurst = game::templates::kParticleSushiEaten;

class EffectPoolTest : public test::DishWorld {};

TEST_F(EffectPoolTest, AnEndedEffectIsUsedAgainFromItsStart) {
    eng::GameObject* burst = game::EffectPool::Take(kBurst);
    ASSERT_NE(burst, nullptr);
    auto* ps = burst->GetComponentInChildren<eng::ParticleSystem>();
    for (int i = 0; i < 120 && burst->activeSelf(); ++i) Step();
    // It ended and went back to the pool instead of being destroyed.
    ASSERT_FALSE(burst->activeSelf());
    EXPECT_FALSE(burst->IsDestroying());
    EXPECT_EQ(game::EffectPool::freeCount(kBurst), 1u);

    // Both renderers share one sorting order, so only the draw index can tell which is on top.
    auto* later = Create("later")->AddComponent<eng::SpriteRenderer>();
    later->sortingOrder = ps->sortingOrder;
    eng::GameObject* again = game::EffectPool::Take(kBurst);
    EXPECT_EQ(again, burst);
    EXPECT_TRUE(again->activeSelf());
    EXPECT_EQ(game::EffectPool::freeCount(kBurst), 0u);
    EXPECT_TRUE(ps->IsAlive());
    Step();
    EXPECT_GT(ps->particleCount(), 0);
    // Drawn over what was made while it was put away, as a newly built one would be.
    EXPECT_GT(ps->drawIndex(), later->drawIndex());
}

TEST_F(EffectPoolTest, AUsedAgainEffectTakesFromTheGameRandomAsANewOneDoes) {
    eng::GameObject* burst = game::EffectPool::Take(kBurst);
    // Giving the effect back before seeding makes the next Take a reuse. Both runs start from seed
    // 5, so equal next numbers mean reuse and a fresh build consumed the generator alike.
    game::EffectPool::Give(burst);
    eng::Random::InitState(5);
    ASSERT_EQ(game::EffectPool::Take(kBurst), burst);
    const uint32_t afterReuse = eng::Random::NextU32();
    eng::Random::InitState(5);
    eng::Prefabs::Instantiate(kBurst);
    EXPECT_EQ(eng::Random::NextU32(), afterReuse);
}

TEST_F(EffectPoolTest, AnObjectNotFromThePoolIsDestroyed) {
    // Instantiate bypasses the pool, which therefore must not keep this object.
    eng::GameObject* other = eng::Prefabs::Instantiate(kBurst);
    game::EffectPool::Give(other);
    EXPECT_TRUE(other->IsDestroying());
    EXPECT_EQ(game::EffectPool::freeCount(kBurst), 0u);
}

// Each scene prewarms its effects and takes them with it when it ends: game after game, the
// pool keeps entries only for the effects that are still there.
TEST_F(EffectPoolTest, EffectsGoneWithTheirSceneLeaveThePool) {
    for (int scene = 0; scene < 20; ++scene) {
        game::EffectPool::Prewarm(kBurst, 4);
        ASSERT_EQ(game::EffectPool::freeCount(kBurst), 4u);
        EXPECT_EQ(game::EffectPool::entryCount(kBurst), 4u) << "scene " << scene;
        std::vector<eng::GameObject*> taken;
        for (int i = 0; i < 4; ++i) taken.push_back(game::EffectPool::Take(kBurst));
        for (eng::GameObject* g : taken) game::EffectPool::Give(g);
        for (eng::GameObject* g : taken) eng::Destroy(g);  // the scene ends
        Step();
    }
}

}  // namespace
