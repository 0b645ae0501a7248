#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "game/core/AnimatorNames.h"
#include "game/dishes/SushiRequestInfo.h"

namespace eng {
class Animator;
}

namespace game {

// First in, first out, in one vector that is used again: queuing orders all game long
// allocates nothing once it has held the most ever waiting. Served orders ahead of the head are
// dropped when the vector is full, so a queue that never runs dry does not grow either.
class OrderQueue {
  public:
    bool empty() const { return _head == _items.size(); }
    size_t size() const { return _items.size() - _head; }
    const OrderInfo& front() const { return _items[_head]; }
    void push_back(const OrderInfo& o) {
        if (_head > 0 && _items.size() == _items.capacity()) {
            _items.erase(_items.begin(), _items.begin() + static_cast<std::ptrdiff_t>(_head));
            _head = 0;
        }
        _items.push_back(o);
    }
    void pop_front() {
        if (++_head == _items.size()) clear();
    }
    void reserve(size_t n) { _items.reserve(n); }
    size_t capacity() const { return _items.capacity(); }
    void clear() {
        _items.clear();
        _head = 0;
    }
    auto begin() const { return _items.begin() + static_cast<std::ptrdiff_t>(_head); }
    auto end() const { return _items.end(); }

  private:
    std::vector<OrderInfo> _items;
    size_t _head = 0;
};

// The chef: serves orders one at a time with an animation each, and hurries when they pile up.
class ChefServeAnimationScript : public eng::Behaviour {
  public:
    static constexpr float _normalChefSpeed = 1.0f;
    static constexpr float _doubleChefSpeed = 1.7f;
    static constexpr float _tripleChefSpeed = 3.4f;
    static constexpr float _speedWoodenTable = 5.0f;
    static constexpr size_t kOrdersReserved = 16;  // more than ever wait at once

    bool _isAcceptingOrders = true;
    eng::Ref<eng::GameObject> _woodenTable;
    OrderQueue _orders;

    void Awake() override;
    void Update() override;

    void MakeOrder(const OrderInfo& info);
    void MakeAirOrder() { MakeOrder({"flying", ServingSpot::Air, params::AirSushi}); }
    void ProcessNextOrder();
    void ClearOrders() { _orders.clear(); }
    void PutWoodenTable();
    void ServeAirStart();
    bool IsAnimating() const;
    void SpawnSushiRequest(std::string_view requestInfo);
    void SpawnWoodenTable();
    void PutAwayWoodenTable();

    void OnAnimationEnd(std::string_view animationName);

    eng::Animator* animator() const;
    float speed() const;

  private:
    void SetSpeed(float s);
};

}  // namespace game
