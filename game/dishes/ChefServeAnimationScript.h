#pragma once
#include <deque>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "game/dishes/SushiRequestInfo.h"

namespace eng {
class Animator;
}

namespace game {

// The chef: serves orders one at a time with an animation each, and hurries when they pile up.
class ChefServeAnimationScript : public eng::Behaviour {
public:
    static constexpr float _normalChefSpeed = 1.0f;
    static constexpr float _doubleChefSpeed = 1.7f;
    static constexpr float _tripleChefSpeed = 3.4f;
    static constexpr float _speedWoodenTable = 5.0f;

    bool _isAcceptingOrders = true;
    eng::Ref<eng::GameObject> _woodenTable;
    std::deque<OrderInfo> _orders;

    void Awake() override;
    void Update() override;

    void MakeOrder(const OrderInfo& info);
    void MakeAirOrder() { MakeOrder({"flying", ServingSpot::Air, "AirSushi"}); }
    void ProcessNextOrder();
    void ClearOrders() { _orders.clear(); }
    void PutWoodenTable();
    void ServeAirStart();
    bool IsAnimating() const;
    void SpawnSushiRequest(std::string_view requestInfo);
    void SpawnWoodenTable();
    void OnAnimationEnd(std::string_view animationName);

    eng::Animator* animator() const;
    float speed() const;

private:
    void SetSpeed(float s);
};

// On the wooden table: announces it has arrived.
class WoodenTableAnimationController : public eng::Behaviour {
public:
    void Awake() override;
    void OnAnimationEnd();
};

}  // namespace game
