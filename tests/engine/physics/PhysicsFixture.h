/*
 * Gives the physics tests a world with physics running, helpers that make boxes and bodies, and a
 * script that writes contacts to a list. A box alone is a collider without a body; MakeBody builds
 * on MakeBox and adds a Rigidbody2D, weightless unless a gravity scale is given.
 */
#pragma once
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "tests/support/TestWorld.h"

namespace test {

// A blank world with physics installed; frames of exactly one physics step each.
class PhysicsTest : public TestWorld {
  protected:
    static constexpr float kDt = eng::Time::fixedDeltaTime;

    void SetUp() override {
        TestWorld::SetUp();
        eng::PhysicsWorld::Install();
    }
    // Passing the fixed time step as the frame time is what keeps one frame equal to one physics
    // step.
    void Steps(int n) { Step(n, kDt); }

    eng::GameObject* MakeBox(const char* name, eng::Vec2 pos, eng::Vec2 size = {1.0f, 1.0f},
                             eng::GameObject* parent = nullptr) {
        eng::GameObject* g = Create(name, parent);
        // Set after parenting and meant as a world position: a child placed at (1, 1) under a
        // parent at (1, 1) stays at (1, 1).
        g->transform().SetPosition(pos);
        g->AddComponent<eng::BoxCollider2D>()->SetSize(size);
        return g;
    }
    eng::Rigidbody2D* MakeBody(const char* name, eng::Vec2 pos, float gravityScale = 0.0f, float mass = 1.0f,
                               eng::Vec2 size = {1.0f, 1.0f}) {
        eng::GameObject* g = MakeBox(name, pos, size);
        auto* rb = g->AddComponent<eng::Rigidbody2D>();
        rb->SetGravityScale(gravityScale);
        rb->SetMass(mass);
        return rb;
    }
};

// Writes down every contact callback it receives as "kind:otherTag".
class ContactLog : public eng::Behaviour {
  public:
    // Not owned: the list belongs to the test and must outlive this component, since each callback
    // writes through the pointer.
    std::vector<std::string>* out = nullptr;
    std::string me;
    ContactLog(std::vector<std::string>* o, std::string m) : out(o), me(std::move(m)) {}
    void OnTriggerEnter2D(eng::Collider2D& other) override {
        out->push_back(me + " trigger " + other.gameObject()->tag);
    }
    void OnCollisionEnter2D(const eng::Collision2D& c) override {
        out->push_back(me + " collision " + c.gameObject->tag);
    }
};

}  // namespace test
