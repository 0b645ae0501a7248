#include "game/dishes/SushiCreator.h"

#include "engine/anim/Animator.h"
#include "engine/assets/Prefabs.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/render/SpriteRenderer.h"
#include "game/core/EventManager.h"
#include "game/dishes/ConveyorBeltSushi.h"
#include "game/dishes/FlyingSushi.h"
#include "game/dishes/SimpleSushi.h"

namespace game {

SushiCreator::SushiCreator(const SpriteMap* sprites, PlatePool* pool, const eng::Object* lifeHolder)
    : sushiSprites(sprites), pooledObjects(pool) {
    wasabiSushiSpawnPercentage = kWasabiStart;
    deadlyFuguSushiSpawnPercentage = kDeadlyStart;
    EventManager::StartListening("LevelIncremented",
                                 Listener::Of<&SushiCreator::OnLevelIncremented>(this, lifeHolder));
}

void SushiCreator::OnLevelIncremented(const Payload&) {
    wasabiSushiSpawnPercentage += kWasabiPerLevel;
    deadlyFuguSushiSpawnPercentage += kDeadlyPerLevel;
}

eng::GameObject* SushiCreator::GetPooledObject() const {
    for (auto& ref : *pooledObjects)
        if (eng::GameObject* g = ref.Get(); g && !g->activeSelf()) return g;
    return nullptr;
}

Sushi* SushiCreator::CreateSushi(const std::string& type, const std::string& servingSpot, int price, std::string name,
                                 float speed) {
    eng::GameObject* obj = GetPooledObject();
    if (!obj) {
        eng::Log::Warning("no free plate in the pool: %s for %s dropped", type.c_str(), servingSpot.c_str());
        return nullptr;
    }
    eng::GameObject* piece = obj->GetChild(0);
    eng::GameObject* plate = obj->GetChild(1);
    // Visible again, at the counter's drawing orders (a swipe or the belt may have changed them).
    if (auto* r = piece->GetComponent<eng::SpriteRenderer>()) {
        r->SetEnabled(true);
        r->sortingOrder = kCounterPieceOrder;
    }
    if (auto* r = plate->GetComponent<eng::SpriteRenderer>()) {
        r->SetEnabled(true);
        r->sortingOrder = kCounterPlateOrder;
    }
    obj->SetActive(true);
    auto* anim = obj->GetComponent<eng::Animator>();
    if (anim) anim->SetEnabled(true);
    if (deadlyFuguSushiSpawnPercentage == kForcedFugu) name = "Fugu";
    if (auto* r = piece->GetComponent<eng::SpriteRenderer>()) {
        auto it = sushiSprites->find(name);
        r->sprite = it != sushiSprites->end() ? it->second : nullptr;
    }
    if (auto* box = piece->GetComponent<eng::BoxCollider2D>()) box->SetEnabled(false);
    AttachScript(piece, name);
    Sushi* sushi = Sushi::LiveOn(piece);
    sushi->type = type;
    sushi->servingSpot = servingSpot;
    sushi->price = price;
    sushi->name = std::move(name);
    Customize(sushi);
    if (anim) anim->speed = speed * kEntranceSpeedFactor;
    return sushi;
}

void SushiCreator::Randomize(Sushi* sushi) {
    if (sushi->name == "Fugu" && eng::Random::Range(0, 100) < deadlyFuguSushiSpawnPercentage) AddDeadliness(sushi);
    if (!sushi->isDeadly && eng::Random::Range(0, 100) < wasabiSushiSpawnPercentage) AddWasabi(sushi);
}

void SushiCreator::AddWasabi(Sushi* sushi) {
    sushi->hasWasabi = true;
    eng::GameObject* root = sushi->root();
    if (eng::GameObject* smoke = eng::Prefabs::Instantiate("Prefabs/WasabiSmokeParticles", root))
        smoke->transform().SetPosition(root->transform().position() + eng::Vec2{0.08f, 0.45f});
}

void SushiCreator::AddDeadliness(Sushi* sushi) {
    sushi->isDeadly = true;
    eng::GameObject* root = sushi->root();
    if (eng::GameObject* skull = eng::Prefabs::Instantiate("Prefabs/DeadlySkull", sushi->piece()))
        skull->transform().SetPosition(root->transform().position() + eng::Vec2{0.06f, 0.9f});
}

void SushiCreator::PlayEntrance(Sushi* sushi) {
    if (auto* anim = sushi->root()->GetComponent<eng::Animator>()) anim->Play(sushi->servingSpot);
}

void SushiCreator::SetPlateSprite(Sushi* sushi) {
    if (auto* r = sushi->plate()->GetComponent<eng::SpriteRenderer>())
        r->sprite = eng::Sprites::Load("Sprites/Dishes/" + std::to_string(sushi->price) + "yen");
}

void DishSushiCreator::AttachScript(eng::GameObject* sushiObject, const std::string& name) {
    if (name.rfind("Tekkamaki", 0) == 0)
        sushiObject->AddComponent<TripleTapHosomaki>();
    else
        sushiObject->AddComponent<SimpleSushi>();
}

void DishSushiCreator::Customize(Sushi* sushi) {
    PlayEntrance(sushi);
    SetPlateSprite(sushi);
    Randomize(sushi);
}

void FlyingSushiCreator::AttachScript(eng::GameObject* sushiObject, const std::string&) {
    sushiObject->AddComponent<FlyingSushi>();
}

void FlyingSushiCreator::Customize(Sushi* sushi) {
    sushi->isSwipeEnabled = false;
    sushi->destroyIfInvisible = false;
    PlayEntrance(sushi);
    if (auto* r = sushi->plate()->GetComponent<eng::SpriteRenderer>()) r->SetEnabled(false);
    if (auto* box = sushi->touchArea()) {
        box->SetOffset(kTouchOffset);
        box->SetSize(kTouchSize);
    }
}

void WoodenTableSushiCreator::AttachScript(eng::GameObject* sushiObject, const std::string&) {
    sushiObject->AddComponent<SimpleSushi>()->isSwipeEnabled = false;
}

void WoodenTableSushiCreator::Customize(Sushi* sushi) { PlayEntrance(sushi); }

void ConveyorBeltSushiCreator::AttachScript(eng::GameObject* sushiObject, const std::string&) {
    sushiObject->AddComponent<ConveyorBeltSushi>();
}

void ConveyorBeltSushiCreator::Customize(Sushi* sushi) {
    sushi->destroyIfInvisible = false;
    if (auto* r = sushi->piece()->GetComponent<eng::SpriteRenderer>()) r->sortingOrder = kPieceOrder;
    if (auto* r = sushi->plate()->GetComponent<eng::SpriteRenderer>()) r->sortingOrder = kPlateOrder;
    sushi->root()->transform().SetPosition(kEntryPoint);
    SetPlateSprite(sushi);
    if (auto* anim = sushi->root()->GetComponent<eng::Animator>()) anim->SetEnabled(false);
    sushi->SetTouchAreaEnabled(true);
    Randomize(sushi);
    EventManager::TriggerEvent("SushiSpawned", sushi);
}

}  // namespace game
