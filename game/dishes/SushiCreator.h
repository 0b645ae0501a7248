#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "game/core/Listener.h"
#include "game/dishes/ServingSpot.h"

namespace eng {
struct Sprite;
}

namespace game {

class Sushi;

using SpriteMap = std::map<std::string, const eng::Sprite*, std::less<>>;
using PlatePool = std::vector<eng::Ref<eng::GameObject>>;

// Builds one kind of plate from the factory's pool. Not a scene component: it lives inside the
// factory and hears level increments through the bus.
class SushiCreator {
  public:
    static constexpr int kWasabiStart = 20;
    static constexpr int kDeadlyStart = 50;
    static constexpr int kForcedFugu = 101;
    static constexpr int kWasabiPerLevel = 1;
    static constexpr int kDeadlyPerLevel = 3;

    int wasabiSushiSpawnPercentage = kWasabiStart;
    int deadlyFuguSushiSpawnPercentage = kDeadlyStart;
    const SpriteMap* sushiSprites = nullptr;
    PlatePool* pooledObjects = nullptr;

    // `lifeHolder` is the scene component the creator lives in: its listener dies with it, so a
    // bus that outlives the scene never calls a creator that is gone.
    SushiCreator(const SpriteMap* sprites, PlatePool* pool, const eng::Object* lifeHolder = nullptr);
    virtual ~SushiCreator() = default;

    // Null (and a log line) when the pool has no free plate.
    Sushi* CreateSushi(std::string_view type, ServingSpot servingSpot, int price, std::string_view name,
                       float speed);
    eng::GameObject* GetPooledObject() const;
    void OnLevelIncremented();

    void Randomize(Sushi* sushi);
    void AddWasabi(Sushi* sushi);
    void AddDeadliness(Sushi* sushi);

    static constexpr float kEntranceSpeedFactor = 1.6f;
    // The plate of that price ("Sprites/Dishes/<price>yen"), found without building a string.
    static const eng::Sprite* PlateSprite(int price);

  protected:
    virtual void AttachScript(eng::GameObject* sushiObject, std::string_view name) = 0;
    virtual void Customize(Sushi* sushi) = 0;
    static void PlayEntrance(Sushi* sushi);
    static void SetPlateSprite(Sushi* sushi);
};

class DishSushiCreator : public SushiCreator {
  public:
    using SushiCreator::SushiCreator;

  protected:
    void AttachScript(eng::GameObject* sushiObject, std::string_view name) override;
    void Customize(Sushi* sushi) override;
};

class FlyingSushiCreator : public SushiCreator {
  public:
    using SushiCreator::SushiCreator;
    static constexpr eng::Vec2 kTouchOffset{0.0f, 0.0f};
    static constexpr eng::Vec2 kTouchSize{1.1f, 1.6f};

  protected:
    void AttachScript(eng::GameObject* sushiObject, std::string_view name) override;
    void Customize(Sushi* sushi) override;
};

class WoodenTableSushiCreator : public SushiCreator {
  public:
    using SushiCreator::SushiCreator;

  protected:
    void AttachScript(eng::GameObject* sushiObject, std::string_view name) override;
    void Customize(Sushi* sushi) override;
};

class ConveyorBeltSushiCreator : public SushiCreator {
  public:
    using SushiCreator::SushiCreator;
    static constexpr int kPieceOrder = 61;
    static constexpr int kPlateOrder = 60;

  protected:
    void AttachScript(eng::GameObject* sushiObject, std::string_view name) override;
    void Customize(Sushi* sushi) override;
};

}  // namespace game
