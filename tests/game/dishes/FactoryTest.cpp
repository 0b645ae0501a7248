/*
 * Draws plates from the factory in bulk and checks what chance may and may not produce: prices at
 * each level, rolls, wasabi, deadly Fugu and refused requests. Draw asks the factory for a plate
 * and finds its live behaviour, and Recycle resets it, so thirty pooled objects can serve hundreds
 * of draws. The odds are moved either by raising LevelIncremented or by writing the percentages
 * straight onto a creator.
 */
#include <map>
#include <set>

#include "engine/core/Random.h"
#include "game/core/EventManager.h"
#include "game/dishes/SimpleSushi.h"
#include "game/dishes/SushiRequestInfo.h"
#include "game/dishes/TripleTapHosomaki.h"
#include "tests/game/dishes/DishWorld.h"

using game::Sushi;

namespace {

class FactoryTest : public test::DishWorld {
  protected:
    // Builds a plate through the factory's choice and gives its object back to the pool.
    Sushi* Draw(const std::string& kind, game::ServingSpot spot) {
        // The class limit is read again on each draw, so a level raised between two draws takes
        // effect at once. With no free object the result is null, and Draw passes that on.
        eng::GameObject* piece = factory->CreateSushi(kind, spot, factory->_maxSushiClass, 1.0f);
        if (!piece) return nullptr;
        Sushi* s = nullptr;
        // A reused object can still carry the Sushi of its former serving, marked destroyed. Those
        // are skipped, and the last live one is taken.
        for (size_t i = 0; i < piece->componentCount(); ++i)
            if (auto* c = dynamic_cast<Sushi*>(piece->GetComponentAt(i)); c && !c->destroyed) s = c;
        return s;
    }
    // Loops of more than thirty draws need this after each plate, or the pool runs dry and Draw
    // returns null. The behaviour lasts for one serving, so s must not be used afterwards.
    void Recycle(Sushi* s) {
        s->ResetSushi();
        Step();
    }
};

TEST_F(FactoryTest, TheMenuHasEveryPriceAndUniqueDishes) {
    std::set<std::string> names;
    size_t total = 0;
    for (int price : game::SushiFactory::kPrices) {
        EXPECT_GE(factory->_menu[price].size(), 3u) << price;
        for (auto& n : factory->_menu[price]) names.insert(n);
        total += factory->_menu[price].size();
    }
    // A dish listed under two prices would count twice in the total but once in the set, so equal
    // numbers mean no name repeats.
    EXPECT_EQ(names.size(), total);
    EXPECT_TRUE(names.count("Fugu"));
    EXPECT_EQ(factory->pooledObjects.size(), 30u);
    for (auto& p : factory->pooledObjects) EXPECT_FALSE(p->activeSelf());
}

TEST_F(FactoryTest, AtTheStartEveryPlateCostsOneHundredFuguIncluded) {
    for (int i = 0; i < 60; ++i) {
        Sushi* s = Draw("dish", game::ServingSpot::Center);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->price, 100);
        Recycle(s);
    }
}

TEST_F(FactoryTest, LevelsOpenThePricesOneByOneAndNeverPastSix) {
    std::map<int, int> seen;
    // Level 0 raises no event, so at level n exactly n have been raised. The number of prices seen
    // must be n + 1, capped at six: four at level 3, and still six at level 9.
    for (int level = 0; level < 10; ++level) {
        if (level) game::EventManager::TriggerEvent(game::events::LevelIncremented);
        seen.clear();
        for (int i = 0; i < 400; ++i) {
            Sushi* s = Draw("dish", game::ServingSpot::Center);
            // Fugu is left out, so each open price has to be shown by some other dish.
            if (s->name != "Fugu") ++seen[s->price];
            Recycle(s);
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(std::min(level + 1, 6))) << "level " << level;
    }
    // Nine events have been raised by now. The class counter runs on to 10, so the cap of six
    // prices lies in the draw and not in the counter.
    EXPECT_EQ(factory->_maxSushiClass, 10);
    // The creators' odds grow with every level: +1 wasabi, +3 fugu.
    EXPECT_EQ(factory->creator("dish")->wasabiSushiSpawnPercentage, 29);
    EXPECT_EQ(factory->creator("conveyor_belt_sushi")->deadlyFuguSushiSpawnPercentage, 77);
}

TEST_F(FactoryTest, RollsNeverLeaveTheCounter) {
    // Five level-ups open all six prices, so dishes of every price can be drawn.
    for (int i = 0; i < 5; ++i) game::EventManager::TriggerEvent(game::events::LevelIncremented);
    bool counterRoll = false;
    using game::ServingSpot;
    for (ServingSpot spot :
         {ServingSpot::Center, ServingSpot::Table, ServingSpot::ConveyorBelt, ServingSpot::Air}) {
        const std::string kind = spot == ServingSpot::Center         ? "dish"
                                 : spot == ServingSpot::Table        ? "wooden_table"
                                 : spot == ServingSpot::ConveyorBelt ? "conveyor_belt_sushi"
                                                                     : "flying";
        for (int i = 0; i < 300; ++i) {
            Sushi* s = Draw(kind, spot);
            // Searching backwards from position 0 can only match at the front, so this asks
            // whether the name starts with Tekkamaki.
            const bool roll = s->name.rfind("Tekkamaki", 0) == 0;
            if (kind == "dish") {
                counterRoll |= roll;
                // Name and behaviour must agree both ways: a roll is a triple-tap plate, and no
                // other dish is.
                EXPECT_EQ(dynamic_cast<game::TripleTapHosomaki*>(s) != nullptr, roll);
            } else {
                EXPECT_FALSE(roll) << game::SpotName(spot);
            }
            Recycle(s);
        }
    }
    // Without this the test would also pass if no roll had ever been drawn.
    EXPECT_TRUE(counterRoll);
}

TEST_F(FactoryTest, ForcedFuguMakesEveryCounterPlateADeadlyFuguAtTheDrawnPrice) {
    for (int i = 0; i < 5; ++i) game::EventManager::TriggerEvent(game::events::LevelIncremented);
    auto* dish = factory->creator("dish");
    dish->wasabiSushiSpawnPercentage = 0;
    // The forced value is a case of its own. A plain 100, as in the next test, still leaves most
    // plates to other dishes.
    dish->deadlyFuguSushiSpawnPercentage = game::SushiCreator::kForcedFugu;
    std::set<int> prices;
    for (int i = 0; i < 120; ++i) {
        Sushi* s = Draw("dish", game::ServingSpot::Center);
        EXPECT_EQ(s->name, "Fugu");
        EXPECT_TRUE(s->isDeadly);
        EXPECT_FALSE(s->hasWasabi);
        EXPECT_EQ(s->piece()->childCount(), 1u);  // the skull mark
        prices.insert(s->price);
        Recycle(s);
    }
    EXPECT_GT(prices.size(), 1u);  // not only 100
    game::EventManager::TriggerEvent(game::events::LevelIncremented);
    EXPECT_EQ(dish->deadlyFuguSushiSpawnPercentage, 104);  // the forcing ends
}

TEST_F(FactoryTest, OddsOfWasabiAndDeadlyFuguFollowThePercentages) {
    auto* dish = factory->creator("dish");
    dish->wasabiSushiSpawnPercentage = 0;
    // At 100 every Fugu drawn is deadly, but the other dishes stay harmless.
    dish->deadlyFuguSushiSpawnPercentage = 100;
    int fugu = 0;
    for (int i = 0; i < 600; ++i) {
        Sushi* s = Draw("dish", game::ServingSpot::Center);
        EXPECT_FALSE(s->hasWasabi);
        if (s->name == "Fugu") {
            ++fugu;
            EXPECT_TRUE(s->isDeadly);
        } else {
            EXPECT_FALSE(s->isDeadly);
        }
        Recycle(s);
    }
    // One in four at 100 yen is Fugu on the menu, plus one in fifteen forced: about 30 %.
    EXPECT_GT(fugu, 600 * 0.2);
    // The share is 1/4 + 3/4 × 1/15 = 0.30, or about 180 of 600 plates. The limits of 120 and 240
    // lie more than five standard deviations away, so chance alone should hardly ever fail the
    // test.
    EXPECT_LT(fugu, 600 * 0.4);
}

TEST_F(FactoryTest, TableAndFlyingPlatesNeverCarryWasabiOrDeath) {
    for (const char* kind : {"wooden_table", "flying"}) {
        auto* c = factory->creator(kind);
        // With both odds at 100, a kind that took any notice of them would show it within a few
        // plates.
        c->wasabiSushiSpawnPercentage = 100;
        c->deadlyFuguSushiSpawnPercentage = 100;
        for (int i = 0; i < 60; ++i) {
            Sushi* s =
                Draw(kind, std::string(kind) == "flying" ? game::ServingSpot::Air : game::ServingSpot::Table);
            EXPECT_FALSE(s->hasWasabi);
            EXPECT_FALSE(s->isDeadly);
            if (std::string(kind) == "wooden_table") {
                EXPECT_FALSE(s->isSwipeEnabled);
            }
            Recycle(s);
        }
    }
}

TEST_F(FactoryTest, AnUnknownKindOrAnEmptyPoolDropsTheRequest) {
    const game::SushiRequestInfo unknown{"sashimi_boat", game::ServingSpot::Center, "CenterDish", 1.0f};
    game::EventManager::TriggerEvent(game::events::SpawnSushiRequest, &unknown);
    for (auto& p : factory->pooledObjects) EXPECT_FALSE(p->activeSelf());
    std::vector<Sushi*> all;
    // These plates are kept and not recycled, so the thirty draws use up the pool and the next one
    // has to fail.
    for (int i = 0; i < 30; ++i) all.push_back(Draw("dish", game::ServingSpot::Center));
    for (Sushi* s : all) EXPECT_NE(s, nullptr);
    EXPECT_EQ(Draw("dish", game::ServingSpot::Center), nullptr);  // all 30 in play
}

}  // namespace
