/*
 * Turns free pooled plates into servings. CreateSushi runs the common steps in a fixed order and
 * leaves two to the subclass: AttachScript adds the behaviour, then Customize dresses the plate
 * once its fields are filled in. Dish and belt plates also roll for poison and wasabi, with
 * chances that grow on each LevelIncremented event. Plates with an entrance are announced when its
 * animation ends, while belt plates have none and are announced here. Marks taken from the effect
 * pool are recorded in the PlateView, where ResetSushi finds them.
 */
#include "game/dishes/SushiCreator.h"

#include <cstdio>

#include "engine/anim/Animator.h"
#include "engine/assets/Prefabs.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/render/SpriteRenderer.h"
#include "game/core/EventManager.h"
#include "game/core/Layout.h"
#include "game/core/Templates.h"
#include "game/dishes/ConveyorBelt.h"
#include "game/dishes/ConveyorBeltSushi.h"
#include "game/dishes/EffectPool.h"
#include "game/dishes/FlyingSushi.h"
#include "game/dishes/PlateMark.h"
#include "game/dishes/PlateView.h"
#include "game/dishes/SimpleSushi.h"
#include "game/dishes/TripleTapHosomaki.h"

namespace game {

namespace {
// Templates are looked up by strings built with the program: one first made mid-game would allocate.
const std::string kDeadlyPiece = "Sprites/Items/DeadlyFugu";
}  // namespace

SushiCreator::SushiCreator(const SpriteMap* sprites, PlatePool* pool, const eng::Object* lifeHolder)
    : sushiSprites(sprites), pooledObjects(pool) {
    wasabiSushiSpawnPercentage = kWasabiStart;
    deadlyFuguSushiSpawnPercentage = kDeadlyStart;
    EventManager::StartListening(events::LevelIncremented,
                                 Listener::Of<&SushiCreator::OnLevelIncremented>(this, lifeHolder));
}

// Three levels take the chances from 20 and 50 to 23 and 59. There is no cap; the rolls run from 0
// to 99, so a chance of 100 or more always succeeds.
void SushiCreator::OnLevelIncremented() {
    wasabiSushiSpawnPercentage += kWasabiPerLevel;
    deadlyFuguSushiSpawnPercentage += kDeadlyPerLevel;
}

// An inactive root means a free plate: CreateSushi activates it and ResetSushi deactivates it.
// References whose object is gone are skipped.
eng::GameObject* SushiCreator::GetPooledObject() const {
    for (auto& ref : *pooledObjects)
        if (eng::GameObject* g = ref.Get(); g && !g->activeSelf()) return g;
    return nullptr;
}

// Both early returns come before anything on the plate is changed, so a dropped order leaves the
// object inactive in the pool.
Sushi* SushiCreator::CreateSushi(std::string_view type, ServingSpot servingSpot, int price,
                                 std::string_view name, float speed) {
    eng::GameObject* obj = GetPooledObject();
    if (!obj) {
        // A string_view need not end in a null character, hence the explicit lengths, which
        // printf-style formats take as int.
        eng::Log::Warning("no free plate in the pool: %.*s for %.*s dropped", static_cast<int>(type.size()),
                          type.data(), static_cast<int>(SpotName(servingSpot).size()),
                          SpotName(servingSpot).data());
        return nullptr;
    }
    PlateView* view = PlateView::Of(obj);
    eng::GameObject* piece = view ? view->piece.Get() : nullptr;
    eng::GameObject* plate = view ? view->plate.Get() : nullptr;
    if (!piece || !plate) {
        const std::string_view spot = SpotName(servingSpot);
        eng::Log::Warning("a pooled plate has lost its parts: %.*s for %.*s dropped",
                          static_cast<int>(type.size()), type.data(), static_cast<int>(spot.size()),
                          spot.data());
        return nullptr;
    }
    // Visible again, at the counter's drawing orders (a swipe or the belt may have changed them).
    if (auto* r = piece->GetComponent<eng::SpriteRenderer>()) {
        r->SetEnabled(true);
        r->sortingOrder = layout::kPiece;
    }
    if (auto* r = plate->GetComponent<eng::SpriteRenderer>()) {
        r->SetEnabled(true);
        r->sortingOrder = layout::kPlate;
    }
    obj->SetActive(true);
    auto* anim = obj->GetComponent<eng::Animator>();
    if (anim) anim->SetEnabled(true);
    if (deadlyFuguSushiSpawnPercentage == kForcedFugu) name = "Fugu";
    if (auto* r = piece->GetComponent<eng::SpriteRenderer>()) {
        // The map's std::less<> allows a lookup by view without building a string. A name not in
        // the map leaves the piece without a sprite.
        auto it = sushiSprites->find(name);
        r->sprite = it != sushiSprites->end() ? it->second : nullptr;
    }
    // Touch starts off for every kind; of the Customize steps here, only the belt's turns it on.
    if (auto* box = piece->GetComponent<eng::BoxCollider2D>()) box->SetEnabled(false);
    AttachScript(piece, name);
    // LiveOn rather than a plain component lookup, since a plate reset earlier in this frame still
    // carries its old behaviour. The result is used unchecked, so every AttachScript must add a
    // Sushi.
    Sushi* sushi = Sushi::LiveOn(piece);
    sushi->type = Sushi::Intern(type);
    sushi->servingSpot = servingSpot;
    sushi->price = price;
    sushi->name = Sushi::Intern(name);
    // Needs the fields above: the entrance is chosen by servingSpot, the plate sprite by price and
    // the deadly roll by name.
    Customize(sushi);
    if (anim) anim->speed = speed * kEntranceSpeedFactor;
    return sushi;
}

// The deadly roll comes first and rules out wasabi. At the starting chances half of the Fugu turn
// deadly, and 20 in 100 of the other half get wasabi, about 10 in 100 of all Fugu.
void SushiCreator::Randomize(Sushi* sushi) {
    if (sushi->name == "Fugu" && eng::Random::Range(0, 100) < deadlyFuguSushiSpawnPercentage)
        AddDeadliness(sushi);
    if (!sushi->isDeadly && eng::Random::Range(0, 100) < wasabiSushiSpawnPercentage) AddWasabi(sushi);
}

void SushiCreator::AddWasabi(Sushi* sushi) {
    // Set even when the pool has no smoke left, so the plate still counts as a wasabi one without
    // its visible sign.
    sushi->hasWasabi = true;
    eng::GameObject* root = sushi->root();
    if (eng::GameObject* smoke = EffectPool::Take(templates::kWasabiSmokeParticles)) {
        // The smoke hangs on the root, which a swipe leaves behind while piece and plate fly off;
        // that is why a swipe has to stop it.
        smoke->SetParent(root, false);
        smoke->transform().SetPosition(root->transform().position() + eng::Vec2{0.08f, 0.45f});
        if (PlateView* v = PlateView::Of(root)) v->smoke.Reset(smoke);
    }
}

void SushiCreator::AddDeadliness(Sushi* sushi) {
    sushi->isDeadly = true;
    // Its own colour as well as the skull, so the deadly one stands out from the edible at a glance.
    if (auto* r = sushi->piece()->GetComponent<eng::SpriteRenderer>())
        r->sprite = eng::Sprites::Load(kDeadlyPiece);
    eng::GameObject* root = sushi->root();
    if (eng::GameObject* skull = EffectPool::Take(templates::kDeadlySkull)) {
        // Hung on the piece, unlike the smoke, so the skull goes along when the piece is swiped
        // away.
        skull->SetParent(sushi->piece(), false);
        skull->transform().SetPosition(root->transform().position() + eng::Vec2{0.06f, 0.9f});
        if (PlateView* v = PlateView::Of(root)) v->skull.Reset(skull);
    }
}

// The spot's name doubles as the animator state's name, so servingSpot must be set before this
// call.
void SushiCreator::PlayEntrance(Sushi* sushi) {
    if (auto* anim = sushi->root()->GetComponent<eng::Animator>()) anim->Play(SpotName(sushi->servingSpot));
}

const eng::Sprite* SushiCreator::PlateSprite(int price) {
    // One key kept and rewritten: no string is built per plate.
    static std::string key;
    key.assign("Sprites/Dishes/");
    // Room for any int: the longest, -2147483648 with yen after it, takes 14 characters and the
    // closing null.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%dyen", price);
    key.append(digits);
    return eng::Sprites::Load(key);
}

void SushiCreator::SetPlateSprite(Sushi* sushi) {
    if (auto* r = sushi->plate()->GetComponent<eng::SpriteRenderer>()) r->sprite = PlateSprite(sushi->price);
}

void DishSushiCreator::AttachScript(eng::GameObject* sushiObject, std::string_view name) {
    // True only for names that begin with Tekkamaki; rfind from position 0 looks nowhere else.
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

void FlyingSushiCreator::AttachScript(eng::GameObject* sushiObject, std::string_view) {
    sushiObject->AddComponent<FlyingSushi>();
}

void FlyingSushiCreator::Customize(Sushi* sushi) {
    // A golden glow goes with it, up and back down: a plate in the air
    // cannot be taken for one on the counter.
    if (eng::GameObject* halo = EffectPool::Take(templates::kFlyingHalo)) {
        halo->SetParent(sushi->piece(), false);
        halo->transform().SetPosition(sushi->piece()->transform().position());
        if (PlateView* v = PlateView::Of(sushi->root())) v->halo.Reset(halo);
        if (auto* mark = halo->GetComponent<PlateMark>()) mark->Recapture();
    }
    sushi->isSwipeEnabled = false;
    // Left true, Update would reset the plate in the first frame it is out of view.
    sushi->destroyIfInvisible = false;
    PlayEntrance(sushi);
    // With its renderer off the plate counts as gone in isInvisible, and no price sprite is
    // needed.
    if (auto* r = sushi->plate()->GetComponent<eng::SpriteRenderer>()) r->SetEnabled(false);
    // 1.1 by 1.6 instead of 0.71 by 0.62, about four times the area for a moving target.
    if (auto* box = sushi->touchArea()) {
        box->SetOffset(kTouchOffset);
        box->SetSize(kTouchSize);
    }
}

void WoodenTableSushiCreator::AttachScript(eng::GameObject* sushiObject, std::string_view) {
    // This switches off dragging as well as swiping, as OnDrag checks the same flag.
    sushiObject->AddComponent<SimpleSushi>()->isSwipeEnabled = false;
}

void WoodenTableSushiCreator::Customize(Sushi* sushi) {
    PlayEntrance(sushi);
    SetPlateSprite(sushi);  // the rim tells the price here as everywhere
}

void ConveyorBeltSushiCreator::AttachScript(eng::GameObject* sushiObject, std::string_view) {
    sushiObject->AddComponent<ConveyorBeltSushi>();
}

void ConveyorBeltSushiCreator::Customize(Sushi* sushi) {
    sushi->destroyIfInvisible = false;
    if (auto* r = sushi->piece()->GetComponent<eng::SpriteRenderer>()) r->sortingOrder = kPieceOrder;
    if (auto* r = sushi->plate()->GetComponent<eng::SpriteRenderer>()) r->sortingOrder = kPlateOrder;
    sushi->root()->transform().SetPosition(ConveyorBelt::EntryPoint());
    SetPlateSprite(sushi);
    // With the animator off no animation end will come, so touch is enabled and the plate
    // announced below. The event goes last, so listeners get a plate with its sprite, position and
    // marks in place.
    if (auto* anim = sushi->root()->GetComponent<eng::Animator>()) anim->SetEnabled(false);
    sushi->SetTouchAreaEnabled(true);
    Randomize(sushi);
    EventManager::TriggerEvent(events::SushiSpawned, sushi);
}

}  // namespace game
