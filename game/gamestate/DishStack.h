#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "game/core/Listener.h"

namespace game {

class Sushi;

// The empty plates of eaten dishes, piled in two stacks of ten in front of the player.
class DishStack : public eng::Behaviour {
  public:
    // Matches two full stacks of maxNumDishesPerStack, so the plate that triggers StackFull is
    // also the last one in the pool.
    static constexpr int kPoolSize = 20;
    static constexpr float dishInterleavingSpace = 0.2f;
    static constexpr float kPushForce = 300.0f;
    static constexpr float kFallForce = 160.0f;
    static constexpr float kFallSpinMin = 1.0f;
    static constexpr float kFallSpinMax = 4.0f;

    int maxNumDishesPerStack = 10;
    std::vector<eng::Ref<eng::GameObject>> pooledObjects;
    eng::Vec2 firstStackInitialPos{-2.8f, -2.75f};
    eng::Vec2 secondStackInitialPos{2.8f, -2.75f};
    // A view wider than the reference 9:16 (a landscape window) keeps the stacks as near its
    // edges as the reference screen does, not in the middle of the floor.
    static constexpr float kReferenceHalfWidth = 2.8125f;
    static float StackX(float x, float viewHalfWidth);
    std::vector<eng::Ref<eng::GameObject>> dishes;

    void Start() override;
    void OnSushiTap(Sushi* plate);
    eng::GameObject* GetPooledObject() const;
    bool IsAlmostFull() const { return static_cast<int>(dishes.size()) >= 2 * maxNumDishesPerStack - 2; }
    void PushDishesOnTheSide();
    void MakeDishesFall();
    void ClearStack();
};

}  // namespace game
