/*
 * Plays the chef's serving orders one at a time. MakeOrder queues them, and Update triggers the
 * front one's animation whenever the animator is idle. The messages subscribed in Awake then
 * report back: one raises the serving event, and one removes the order when its animation ends.
 * The table and air-start animations bypass the queue. Playback speed depends on the orders
 * waiting and returns to normal once the queue is empty.
 */
#include "game/dishes/ChefServeAnimationScript.h"

#include "engine/anim/Animator.h"
#include "engine/assets/Prefabs.h"
#include "engine/core/Log.h"
#include "game/core/AnimatorNames.h"
#include "game/core/EventManager.h"
#include "game/core/Templates.h"
#include "game/dishes/EffectPool.h"

namespace game {

namespace {
// Templates are looked up by strings built with the program: one first made mid-game would allocate.
}  // namespace

void ChefServeAnimationScript::Awake() {
    OnMessage(messages::SpawnSushiRequest, [this](std::string_view arg) { SpawnSushiRequest(arg); });
    _orders.reserve(kOrdersReserved);
    OnMessage(messages::SpawnWoodenTable, [this](std::string_view) { SpawnWoodenTable(); });
    OnMessage(messages::OnAnimationEnd, [this](std::string_view arg) { OnAnimationEnd(arg); });
}

eng::Animator* ChefServeAnimationScript::animator() const {
    return gameObject()->GetComponent<eng::Animator>();
}

float ChefServeAnimationScript::speed() const {
    auto* a = animator();
    return a ? a->speed : 1.0f;
}

void ChefServeAnimationScript::SetSpeed(float s) {
    if (auto* a = animator()) a->speed = s;
}

void ChefServeAnimationScript::Update() {
    if (!IsAnimating()) ProcessNextOrder();
}

void ChefServeAnimationScript::MakeOrder(const OrderInfo& info) {
    if (!_isAcceptingOrders) return;
    _orders.push_back(info);
    if (info.servingSpot == ServingSpot::Air) SetSpeed(_tripleChefSpeed);
    if (info.servingSpot == ServingSpot::Table) {
        SetSpeed(_speedWoodenTable);
        // Returning here keeps the table speed whatever the queue's length.
        return;
    }
    // A first order leaves the speed alone, the second and third each set their own, and a fourth
    // changes nothing.
    if (_orders.size() == 2) SetSpeed(_doubleChefSpeed);
    if (_orders.size() == 3) SetSpeed(_tripleChefSpeed);
}

void ChefServeAnimationScript::ProcessNextOrder() {
    if (_orders.empty() || !_isAcceptingOrders) return;
    // The order stays at the front while it plays: OnAnimationEnd matches its name there, and
    // MakeOrder counts it in the length.
    if (auto* a = animator()) a->SetTrigger(_orders.front().animationStateName);
}

void ChefServeAnimationScript::PutWoodenTable() {
    SetSpeed(_normalChefSpeed);
    if (auto* a = animator()) a->SetTrigger(params::WoodenTable);
}

void ChefServeAnimationScript::ServeAirStart() {
    if (auto* a = animator()) a->SetTrigger(params::ServeAirStart);
}

bool ChefServeAnimationScript::IsAnimating() const {
    auto* a = animator();
    return a && a->currentStateName() != "Idle";
}

void ChefServeAnimationScript::SpawnSushiRequest(std::string_view requestInfo) {
    std::string_view fields[3];
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t sep = requestInfo.find(';', start);
        // "a;b" is refused with a warning, "a;b;c" fills all three fields, and in "a;b;c;d" the
        // last part is ignored.
        if (sep == std::string_view::npos) {
            if (i < 2) {
                eng::Log::Warning("malformed serving request '%.*s'", static_cast<int>(requestInfo.size()),
                                  requestInfo.data());
                return;
            }
            fields[i] = requestInfo.substr(start);
            break;
        }
        fields[i] = requestInfo.substr(start, sep - start);
        start = sep + 1;
    }
    const std::optional<ServingSpot> spot = ParseServingSpot(fields[1]);
    if (!spot) {
        eng::Log::Warning("serving request '%.*s' names no serving spot",
                          static_cast<int>(requestInfo.size()), requestInfo.data());
        return;
    }
    auto* a = animator();
    SushiRequestInfo request;
    request.type.assign(fields[0]);
    request.servingSpot = *spot;
    request.animationStateName.assign(fields[2]);
    // The state's own speed times the animator's: 1.5 and 2 give 3.
    request.entranceSpeed = a ? a->currentStateSpeed() * a->speed : 1.0f;
    // The payload holds only a pointer to this local, so a listener must copy whatever it keeps.
    EventManager::TriggerEvent(events::SpawnSushiRequest, &request);
}

void ChefServeAnimationScript::SpawnWoodenTable() {
    // One table, built on the first frenzy and put away when a frenzy ends.
    eng::GameObject* table = EffectPool::Take(templates::kWoodenTable);
    if (table) {
        table->transform().SetPosition({0.0f, 3.2f});
        table->transform().SetLocalScale({1.0f, 1.0f});
    }
    _woodenTable = table;
}

void ChefServeAnimationScript::PutAwayWoodenTable() {
    if (_woodenTable) EffectPool::Give(_woodenTable.Get());
    // Cleared so that a second call has no table to give back twice.
    _woodenTable.Reset();
}

void ChefServeAnimationScript::OnAnimationEnd(std::string_view animationName) {
    if (auto* a = animator()) a->SetTrigger(animationName);
    if (animationName == "WoodenTable" || animationName == "ServeAirStart") return;
    // With A and B queued, the end of A removes A; if it were reported again, B would stay, as
    // only a matching front is dropped.
    if (!_orders.empty() && _orders.front().animationStateName == animationName) _orders.pop_front();
    // Going from three orders down to one keeps the speed; only an empty queue resets it.
    if (_orders.empty()) SetSpeed(_normalChefSpeed);
}

}  // namespace game
