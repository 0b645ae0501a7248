#pragma once
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "game/core/Listener.h"
#include "game/dishes/SushiCreator.h"

namespace game {

struct SushiRequestInfo;

class Sushi;

// Owns the menu, the dish sprites, the pool of plates and one creator per dish kind; answers
// every serving request.
class SushiFactory : public eng::Behaviour {
  public:
    static constexpr std::array<int, 6> kPrices{100, 160, 200, 250, 380, 500};
    static constexpr int kPoolSize = 30;
    static constexpr int kFuguOdds = 15;  // one plate in this many becomes a fugu

    int _maxSushiClass = 1;
    std::map<std::string, std::unique_ptr<SushiCreator>> _sushiIDToCreator;
    std::map<int, std::vector<std::string>> _menu;
    SpriteMap sushiSprites;
    PlatePool pooledObjects;

    void Start() override;
    void SpawnSushi(const SushiRequestInfo* request);
    void OnLevelIncremented();
    void InitializeMenu();
    // Rasterises the dishes of the price class a level opens, as a plate of the pool would draw
    // them, so that the first of them served does not rasterise mid-game.
    void PrepareRasters(int priceClass);
    void Prepare();
    static void ReserveServingRoom(eng::GameObject* plate);
    void AddMenuDishes(int price);
    void RegisterCreator(const std::string& sushiType, std::unique_ptr<SushiCreator> creator);
    // The sushi piece of the new plate, or null when the request cannot be served.
    eng::GameObject* CreateSushi(const std::string& sushiType, ServingSpot servingSpot, int maxPriceRange,
                                 float speed);
    SushiCreator* creator(const std::string& sushiType) const;
};

}  // namespace game
