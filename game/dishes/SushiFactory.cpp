/*
 * Turns serving requests into plates of sushi: a dish is drawn at random from a menu built out of
 * the sprite folders, and the creator registered for the requested kind puts it on a plate. Start
 * builds the menu, then the pool, then the creators, which share the sprite map and the pool
 * through pointers into this factory. Only then does it listen for requests and level changes. The
 * level counter decides how many prices a draw may reach. Names, sprites and rasters are prepared
 * up front so that serving does not pay for them.
 */
#include "game/dishes/SushiFactory.h"

#include <algorithm>

#include "engine/assets/Assets.h"
#include "engine/assets/Prefabs.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "game/core/EventManager.h"
#include "game/core/Templates.h"
#include "game/dishes/ConveyorBeltSushi.h"
#include "game/dishes/FlyingSushi.h"
#include "game/dishes/PlateView.h"
#include "game/dishes/SimpleSushi.h"
#include "game/dishes/Sushi.h"
#include "game/dishes/SushiRequestInfo.h"
#include "game/dishes/TripleTapHosomaki.h"

namespace game {

void SushiFactory::Start() {
    InitializeMenu();
    pooledObjects.reserve(kPoolSize);
    for (int i = 0; i < kPoolSize; ++i) {
        eng::GameObject* plate = eng::Prefabs::Instantiate(templates::kSushi);
        // A template that cannot be instantiated ends the loop, so the pool may hold fewer than
        // kPoolSize plates, even none.
        if (!plate) break;
        plate->SetActive(false);
        ReserveServingRoom(plate);
        pooledObjects.emplace_back(plate);
    }
    RegisterCreator("dish", std::make_unique<DishSushiCreator>(&sushiSprites, &pooledObjects, this));
    RegisterCreator("flying", std::make_unique<FlyingSushiCreator>(&sushiSprites, &pooledObjects, this));
    RegisterCreator("wooden_table",
                    std::make_unique<WoodenTableSushiCreator>(&sushiSprites, &pooledObjects, this));
    RegisterCreator("conveyor_belt_sushi",
                    std::make_unique<ConveyorBeltSushiCreator>(&sushiSprites, &pooledObjects, this));
    EventManager::StartListening(events::SpawnSushiRequest, Listener::Of<&SushiFactory::SpawnSushi>(this));
    EventManager::StartListening(events::LevelIncremented,
                                 Listener::Of<&SushiFactory::OnLevelIncremented>(this));
    // Comes last: it interns the registered kinds, walks the menu and rasterises through the first
    // pooled plate.
    Prepare();
}

// What serving a plate would otherwise look up for the first time mid-game: the names a plate
// carries, the rims' price sprites and the rolls' bitten looks.
void SushiFactory::Prepare() {
    Sushi::Intern("Fugu");
    for (const auto& [type, creator] : _sushiIDToCreator) Sushi::Intern(type);
    for (const auto& [price, names] : _menu)
        for (const std::string& name : names) {
            Sushi::Intern(name);
            // A match at position 0 is a prefix test. With kBites = 3 the loop loads bites 1 and
            // 2; the third tap finishes the roll and needs no image.
            if (name.rfind("Tekkamaki", 0) == 0)
                for (int bite = 1; bite < TripleTapHosomaki::kBites; ++bite)
                    TripleTapHosomaki::BiteSprite(name, bite);
        }
    for (int price : kPrices) eng::Sprites::Load("Sprites/Dishes/" + std::to_string(price) + "yen");
    // Every class, not only those open yet: a level that opens mid-game rasterises nothing.
    for (int priceClass = 1; priceClass <= static_cast<int>(kPrices.size()); ++priceClass)
        PrepareRasters(priceClass);
}

void SushiFactory::OnLevelIncremented() {
    // The counter goes on rising past the six prices; PrepareRasters then returns at once and
    // CreateSushi clamps it.
    ++_maxSushiClass;
    PrepareRasters(_maxSushiClass);
}

void SushiFactory::PrepareRasters(int priceClass) {
    if (priceClass < 1 || priceClass > static_cast<int>(kPrices.size()) || pooledObjects.empty()) return;
    // One plate can stand for the rest because the pool is filled from a single template.
    PlateView* view = PlateView::Of(pooledObjects.front().Get());
    eng::GameObject* piece = view ? view->piece.Get() : nullptr;
    eng::GameObject* plate = view ? view->plate.Get() : nullptr;
    // Classes count from 1 and the table from 0: class 3 is kPrices[2], a price of 200.
    const int price = kPrices[static_cast<size_t>(priceClass - 1)];
    if (auto* r = plate ? plate->GetComponent<eng::SpriteRenderer>() : nullptr)
        if (const eng::Sprite* s = SushiCreator::PlateSprite(price)) r->PrepareRaster(*s);
    auto* r = piece ? piece->GetComponent<eng::SpriteRenderer>() : nullptr;
    if (!r) return;
    for (const std::string& name : _menu[price]) {
        if (auto it = sushiSprites.find(name); it != sushiSprites.end() && it->second)
            r->PrepareRaster(*it->second);
        if (name.rfind("Tekkamaki", 0) == 0)
            for (int bite = 1; bite < TripleTapHosomaki::kBites; ++bite)
                if (const eng::Sprite* s = TripleTapHosomaki::BiteSprite(name, bite)) r->PrepareRaster(*s);
    }
}

// A serving adds its behaviour to the piece (two for a frame when the last one is still being
// removed), its smoke to the root and its skull to the piece:
// room for them is made once here, not on the first serving mid-game.
void SushiFactory::ReserveServingRoom(eng::GameObject* plate) {
    PlateView* view = PlateView::Of(plate);
    eng::GameObject* piece = view ? view->piece.Get() : nullptr;
    if (!piece) return;
    plate->ReserveChildren(plate->childCount() + 1);
    piece->ReserveChildren(piece->childCount() + 1);
    piece->ReserveComponents(piece->componentCount() + 2);
}

void SushiFactory::InitializeMenu() {
    // Gives each price an entry, even one whose folder turns out empty, so the later lookups by
    // price find a list instead of inserting one.
    for (int price : kPrices) _menu[price];
    for (int price : kPrices) AddMenuDishes(price);
}

void SushiFactory::AddMenuDishes(int price) {
    const std::string folder = "Sprites/Sushis/" + std::to_string(price);
    for (const std::string& name : eng::Assets::ListFolder(folder, {".svg", ".png"})) {
        // The same name goes into the menu and keys the sprite, which is how a drawn dish finds
        // its image. A name present in two folders keeps the sprite of the dearer one, loaded
        // later.
        _menu[price].push_back(name);
        sushiSprites[name] = eng::Sprites::Load(folder + "/" + name);
    }
}

void SushiFactory::RegisterCreator(const std::string& sushiType, std::unique_ptr<SushiCreator> creator) {
    _sushiIDToCreator[sushiType] = std::move(creator);
}

SushiCreator* SushiFactory::creator(const std::string& sushiType) const {
    auto it = _sushiIDToCreator.find(sushiType);
    return it == _sushiIDToCreator.end() ? nullptr : it->second.get();
}

void SushiFactory::SpawnSushi(const SushiRequestInfo* info) {
    if (!info) return;
    CreateSushi(info->type, info->servingSpot, _maxSushiClass, info->entranceSpeed);
}

eng::GameObject* SushiFactory::CreateSushi(const std::string& sushiType, ServingSpot servingSpot,
                                           int maxPriceRange, float speed) {
    // Class 2 draws index 0 or 1, so 100 or 160; class 9 is cut to 6 and can reach 500. A class of
    // 0 or less still draws index 0.
    const int levels = std::min(maxPriceRange, static_cast<int>(kPrices.size()));
    int price = kPrices[static_cast<size_t>(eng::Random::Range(0, std::max(levels, 1)))];
    const std::vector<std::string>& dishes = _menu[price];
    if (dishes.empty()) {
        eng::Log::WarningOnce("menu-empty-" + std::to_string(price),
                              "no dishes at price %d: request for %.*s dropped", price,
                              static_cast<int>(SpotName(servingSpot).size()), SpotName(servingSpot).data());
        return nullptr;
    }
    // A view into the menu's own string, not a copy: the list must not change until the creator is
    // done with it.
    std::string_view name =
        dishes[static_cast<size_t>(eng::Random::Range(0, static_cast<int>(dishes.size())))];
    // One draw in kFuguOdds replaces the dish, whatever price was drawn. The price becomes 100
    // too, and the name need not be in the menu.
    if (eng::Random::Range(0, kFuguOdds) == 0) {
        name = "Fugu";
        price = 100;
    }
    if (servingSpot == ServingSpot::Table || servingSpot == ServingSpot::ConveyorBelt ||
        servingSpot == ServingSpot::Air) {
        const std::vector<std::string>& choices = _menu[price];
        const bool anyPlain = std::any_of(choices.begin(), choices.end(),
                                          [](const std::string& n) { return n.rfind("Tekkamaki", 0) != 0; });
        // Rolls are for the counter; a level of rolls only would never end the re-draw.
        while (anyPlain && name.rfind("Tekkamaki", 0) == 0)
            name = choices[static_cast<size_t>(eng::Random::Range(0, static_cast<int>(choices.size())))];
    }
    SushiCreator* c = creator(sushiType);
    if (!c) {
        eng::Log::Warning("no creator for dish kind '%s': request dropped", sushiType.c_str());
        return nullptr;
    }
    Sushi* sushi = c->CreateSushi(sushiType, servingSpot, price, name, speed);
    return sushi ? sushi->piece() : nullptr;
}

}  // namespace game
