/*
 * Checks that an instance can be built ahead of need and kept asleep, then handed out awake. A
 * probe prefab counts its awakenings and draws one random number while it is built, so the tests
 * can see both whether a parked copy woke and whether parking disturbed the game's random
 * sequence. The count is static and starts each test at zero.
 */
#include <gtest/gtest.h>

#include "engine/assets/Prefabs.h"
#include "engine/core/Random.h"
#include "game/frontend/ParkedTemplates.h"
#include "tests/support/TestWorld.h"

namespace {

class Waking : public eng::Behaviour {
  public:
    static inline int awoken = 0;
    void Awake() override { ++awoken; }
};

class ParkedTemplatesTest : public test::TestWorld {
  protected:
    static inline const eng::TemplateKey kKey{"Prefabs/ParkedProbe"};
    void SetUp() override {
        TestWorld::SetUp();
        Waking::awoken = 0;
        eng::Prefabs::Register(kKey, [](eng::GameObject* root) {
            root->AddComponent<Waking>();
            // A builder that draws from the game's sequence, as particles do.
            eng::Random::NextU32();
        });
    }
};

TEST_F(ParkedTemplatesTest, AParkedInstanceSleepsUnseenUntilTakenThenWakesAtTheTop) {
    eng::Random::InitState(5);
    // Peeks at the coming number: the state is saved, one number is drawn, and the state is put
    // back, so the first draw after parking must give the same value.
    const uint32_t next = [] {
        const auto s = eng::Random::state();
        const uint32_t v = eng::Random::NextU32();
        eng::Random::SetState(s);
        return v;
    }();
    game::ParkedTemplates::Park(kKey, 1);
    EXPECT_EQ(eng::Random::NextU32(), next);  // parking left the sequence alone
    EXPECT_EQ(Waking::awoken, 0);
    EXPECT_EQ(eng::World::Get().Find("ParkedProbe"), nullptr);

    eng::GameObject* g = game::ParkedTemplates::Take(kKey);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->name, "ParkedProbe");
    EXPECT_EQ(g->parent(), nullptr);
    EXPECT_TRUE(g->activeInHierarchy());
    EXPECT_EQ(Waking::awoken, 1);
    EXPECT_EQ(eng::World::Get().Find("ParkedProbe"), g);

    // None left: a fresh one is built.
    eng::GameObject* fresh = game::ParkedTemplates::Take(kKey);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, g);
    EXPECT_EQ(Waking::awoken, 2);
}

TEST_F(ParkedTemplatesTest, WhatWasParkedGoesWithTheWorldAndIsBuiltFreshAfter) {
    // Two are parked but only one awakening is counted at the end, so neither parked copy woke
    // while the world was torn down.
    game::ParkedTemplates::Park(kKey, 2);
    eng::Engine::Reset();  // the scene, holder and all, is gone
    eng::GameObject* g = game::ParkedTemplates::Take(kKey);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->activeInHierarchy());
    EXPECT_EQ(Waking::awoken, 1);
}

}  // namespace
