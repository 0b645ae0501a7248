/*
 * Counts plates eaten and, at a random target, raises DrinkTea; the request itself is put up and
 * taken down from outside through ShowDrinkText and RemoveDrinkText. In between, drinkText is the
 * state that matters: while it holds a label a tap on the cup raises TeaTapped, and otherwise the
 * tap does nothing. Awake draws the first target before it starts listening, so the first plate is
 * measured against a real number.
 */
#include "game/modes/TeaCup.h"

#include "engine/anim/Animator.h"
#include "engine/assets/Prefabs.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/Text.h"
#include "game/core/AnimatorNames.h"
#include "game/core/EventManager.h"
#include "game/core/LabelView.h"
#include "game/core/Templates.h"
#include "game/dishes/EffectPool.h"
#include "game/dishes/Sushi.h"

namespace game {

namespace {
// Templates are looked up by strings built with the program: one first made mid-game would allocate.
}  // namespace

void TeaCup::Awake() {
    ParseDialogues();
    _neededDishes = eng::Random::Range(_neededDishesInf, _neededDishesSup);
    EventManager::StartListening(events::WoodenTableSpawned,
                                 Listener::Of<&TeaCup::OnWoodenTableSpawned>(this));
    EventManager::StartListening(events::SushiTapped, Listener::Of<&TeaCup::OnSushiTapped>(this));
    OnMessage(messages::onRefillEnd, [this](std::string_view) { onRefillEnd(); });
    OnMessage(messages::onDrinkEnd, [this](std::string_view) { onDrinkEnd(); });
}

void TeaCup::ParseDialogues() {
    uiText.ParseDialogues("Text/UI_Text", "UI_ID");
}

// Plates on the table or in the air do not count, nor does a null one. The target is drawn afresh
// after every request: with 23 drawn, the 23rd counted plate raises DrinkTea and the count starts
// again at 0.
void TeaCup::OnSushiTapped(Sushi* s) {
    if (s && s->servingSpot != ServingSpot::Table && s->servingSpot != ServingSpot::Air) ++_accumulatedDishes;
    if (_accumulatedDishes >= _neededDishes) {
        EventManager::TriggerEvent(events::DrinkTea);
        _accumulatedDishes = 0;
        _neededDishes = eng::Random::Range(_neededDishesInf, _neededDishesSup);
    }
}

void TeaCup::OnWoodenTableSpawned() {
    if (auto* body = gameObject()->GetComponent<eng::Rigidbody2D>())
        body->AddForce({0.0f, kJumpForce}, eng::ForceMode2D::Force);
}

void TeaCup::ShowDrinkText() {
    if (auto* a = gameObject()->GetComponent<eng::Animator>()) a->SetTrigger(params::DrinkRefill);
    drinkText = EffectPool::Take(templates::kDrinkText);
    if (eng::Text* t = LabelView::TextOf(drinkText.Get())) t->text = uiText.Get("gp_drink");
}

void TeaCup::RemoveDrinkText() {
    if (auto* a = gameObject()->GetComponent<eng::Animator>()) a->SetTrigger(params::Drink);
    // Given back to the pool it was taken from, not destroyed; the reset then makes further taps
    // do nothing.
    if (eng::GameObject* d = drinkText.Get()) EffectPool::Give(d);
    drinkText.Reset();
}

void TeaCup::OnTap() {
    if (drinkText) EventManager::TriggerEvent(events::TeaTapped);
}

void TeaCup::onRefillEnd() {
    if (auto* a = gameObject()->GetComponent<eng::Animator>()) a->SetTrigger(params::DrinkRefill);
}

void TeaCup::onDrinkEnd() {
    if (auto* a = gameObject()->GetComponent<eng::Animator>()) a->SetTrigger(params::Drink);
}

}  // namespace game
