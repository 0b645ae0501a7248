// Box2D's own timer and allocator are replaced by ours through the dynamic linker. A Box2D that
// renamed them would keep its own without a word: this is where it shows.
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "engine/physics/Box2DHooks.h"

namespace {

TEST(Box2DHooks, BodiesLiveInOurPoolAndStepsReadNoClock) {
    b2World world({0.0f, -10.0f});
    b2BodyDef groundDef;
    b2Body* ground = world.CreateBody(&groundDef);
    b2PolygonShape floor;
    floor.SetAsBox(20.0f, 0.5f);
    ground->CreateFixture(&floor, 0.0f);
    EXPECT_TRUE(eng::box2d_hooks::InPool(ground)) << "Box2D allocates with its own b2Alloc";
    // A pile busy enough that a real timer would see the steps take time.
    b2PolygonShape box;
    box.SetAsBox(0.25f, 0.25f);
    int outside = 0;
    for (int i = 0; i < 80; ++i) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position = {static_cast<float>(i % 8) * 0.3f - 1.2f, 1.0f + static_cast<float>(i / 8) * 0.55f};
        b2Body* body = world.CreateBody(&def);
        body->CreateFixture(&box, 1.0f);
        outside += !eng::box2d_hooks::InPool(body);
    }
    EXPECT_EQ(outside, 0);
    for (int i = 0; i < 30; ++i) world.Step(1.0f / 60.0f, 8, 3);
    EXPECT_GT(world.GetContactCount(), 0);
    EXPECT_EQ(world.GetProfile().step, 0.0f) << "Box2D times its steps with its own b2Timer";
    EXPECT_EQ(world.GetProfile().solve, 0.0f);
}

}  // namespace
