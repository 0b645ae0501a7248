/*
 * Stacks a used dish for each finished sushi, in two columns, from a pool built at start. The size
 * of dishes decides the next dish's place and drawing order, so the methods that remove the stacks
 * all empty that list. A dish can be taken from the pool again only once it is inactive:
 * ClearStack sees to that itself, while pushing and dropping leave the dishes active.
 */
#include "game/gamestate/DishStack.h"

#include "engine/assets/Prefabs.h"
#include "engine/core/Random.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "game/core/EventManager.h"
#include "game/core/Layout.h"
#include "game/core/Motion.h"
#include "game/core/Templates.h"
#include "game/dishes/Sushi.h"

namespace game {

void DishStack::Start() {
    EventManager::StartListening(events::SushiTapped, Listener::Of<&DishStack::OnSushiTap>(this));
    pooledObjects.reserve(kPoolSize);
    dishes.reserve(kPoolSize);
    for (int i = 0; i < kPoolSize; ++i) {
        eng::GameObject* d = eng::Prefabs::Instantiate(templates::kUsedDish);
        // A failed build leaves a shorter pool, or an empty one, and taps then add no dish once it
        // runs out.
        if (!d) break;
        d->SetActive(false);
        pooledObjects.emplace_back(d);
    }
    maxNumDishesPerStack = 10;
}

// Null when every pooled dish is active or gone; the tap that asked is then dropped.
eng::GameObject* DishStack::GetPooledObject() const {
    for (auto& ref : pooledObjects)
        if (eng::GameObject* g = ref.Get(); g && !g->activeSelf()) return g;
    return nullptr;
}

void DishStack::OnSushiTap(Sushi* s) {
    if (!s || s->servingSpot == ServingSpot::Table || s->servingSpot == ServingSpot::Air) return;
    // A hosomaki adds its dish only when its tap counter stands at exactly 3.
    if (s->isHosomaki && s->tapCounter != 3) return;
    eng::GameObject* d = GetPooledObject();
    if (!d) return;
    d->SetActive(true);
    // Counted before the new dish joins, so it starts at zero: with 10 per stack, 9 tops the first
    // column, 10 is the base of the second and 12 lies two spaces above that.
    const int n = static_cast<int>(dishes.size());
    if (auto* r = d->GetComponent<eng::SpriteRenderer>()) {
        // The eaten plate's own picture, so the stacks show the colours of the prices.
        eng::GameObject* plate = s->plate();
        auto* eaten = plate ? plate->GetComponent<eng::SpriteRenderer>() : nullptr;
        r->sprite = eaten ? eaten->sprite : nullptr;
        r->sortingOrder = n + layout::kDishStack;
    }
    const float halfWidth = eng::Camera::main().halfWidth();
    const eng::Vec2 pos =
        n < maxNumDishesPerStack
            ? eng::Vec2{StackX(firstStackInitialPos.x, halfWidth),
                        firstStackInitialPos.y + n * dishInterleavingSpace}
            : eng::Vec2{StackX(secondStackInitialPos.x, halfWidth),
                        secondStackInitialPos.y + (n - maxNumDishesPerStack) * dishInterleavingSpace};
    d->transform().SetPosition(pos);
    dishes.emplace_back(d);
    // With 10 per stack this fires at the 20th dish, and again for each one added beyond it. The
    // dish is already listed, so a listener that clears the stacks takes it too.
    if (static_cast<int>(dishes.size()) >= 2 * maxNumDishesPerStack)
        EventManager::TriggerEvent(events::StackFull);
}

// Moves a column outwards by the extra half width: 0.5 more takes -2 to -2.5 and 2 to 2.5.
// Narrower views leave it in place.
float DishStack::StackX(float x, float viewHalfWidth) {
    const float wider = viewHalfWidth - kReferenceHalfWidth;
    return wider > 0.0f ? x + (x < 0.0f ? -wider : wider) : x;
}

void DishStack::PushDishesOnTheSide() {
    for (auto& ref : dishes) {
        eng::GameObject* d = ref.Get();
        if (!d) continue;
        const float side = eng::Sign(d->transform().position().x);
        if (auto* body = d->GetComponent<eng::Rigidbody2D>())
            body->AddForce({side * kPushForce, 0.0f}, eng::ForceMode2D::Force);
    }
    dishes.clear();
}

void DishStack::MakeDishesFall() {
    for (auto& ref : dishes) {
        eng::GameObject* d = ref.Get();
        if (!d) continue;
        auto* body = d->GetComponent<eng::Rigidbody2D>();
        // All three numbers are drawn before the body check, so a dish without a body uses up as
        // many as one with it.
        const float fx = eng::Random::Range(-kFallForce, kFallForce);
        const float fy = eng::Random::Range(-kFallForce, kFallForce);
        const float t = eng::Random::Range(kFallSpinMin, kFallSpinMax);
        if (!body) continue;
        body->SetGravityScale(1.0f);
        body->AddForce({fx, fy}, eng::ForceMode2D::Force);
        // The torque's sign follows the sideways force, so the spin's direction matches the way
        // the dish is thrown.
        body->AddTorque(motion::Spin(t * eng::Sign(fx)), eng::ForceMode2D::Impulse);
    }
    dishes.clear();
}

void DishStack::ClearStack() {
    for (auto& ref : dishes)
        if (eng::GameObject* d = ref.Get()) d->SetActive(false);
    dishes.clear();
}

}  // namespace game
