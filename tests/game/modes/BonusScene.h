#pragma once
#include <string>
#include <vector>

#include "content/Build.h"
#include "engine/assets/Prefabs.h"
#include "game/core/Templates.h"
#include "game/dishes/Paffe.h"
#include "game/dishes/PowerUp.h"
#include "game/modes/FlyingSushiMode.h"
#include "game/modes/FrenzyGameMode.h"
#include "tests/scenarios/GameScene.h"

namespace test {

// The game scene in normal play, with ways into its two bonus phases: a full stack that draws the
// frenzy, and a power-up on the belt to tap.
class BonusScene : public GameScene {
  protected:
    // Where each announced plate was served, read while it is still alive.
    struct SpotEar {
        std::vector<game::ServingSpot> spots;
        void Hear(const game::Payload& p) {
            if (auto* s = p.As<game::Sushi>()) spots.push_back(s->servingSpot);
        }
    };
    void SetUp() override {
        GameScene::SetUp();
        game::EventManager::StartListening(game::events::SushiSpawned,
                                           game::Listener::Of<&SpotEar::Hear>(&spawned));
        Tame();
        for (game::ServingSpot spot :
             {game::ServingSpot::Center, game::ServingSpot::Left, game::ServingSpot::Right})
            if (game::Sushi* s = gm->Spot(spot)->Get(); s && (s->hasWasabi || s->isDeadly))
                ServeOn(spot, false, false);
        Listen({"FrenzyMode", "FlyingSushiMode", "WoodenTableSpawned", "LockPaffe", "UnlockPaffe",
                "TutorialMode", "SushiTapped", "FlyingSushiDestroy", "LivesExhausted"});
    }

    // No wasabi and no deadly fugu unless a test asks for them (level-ups raise the odds again).
    void Tame() {
        for (const char* kind : {"dish", "conveyor_belt_sushi"}) {
            game::SushiCreator* c = gm->_sushiFactory->creator(kind);
            c->wasabiSushiSpawnPercentage = 0;
            c->deadlyFuguSushiSpawnPercentage = 0;
        }
    }
    game::FrenzyGameMode* Frenzy() const { return gm->flow()->GetBehaviour<game::FrenzyGameMode>(); }
    game::FlyingSushiMode* Flying() const { return gm->flow()->GetBehaviour<game::FlyingSushiMode>(); }

    template <typename Pred>
    bool StepUntil(Pred done, int frames = 900) {
        for (int i = 0; i < frames && !done(); ++i) Step();
        return done();
    }
    bool Live(const eng::Ref<game::Sushi>& s) const { return s && !s->destroyed; }
    bool Ready(const eng::Ref<game::Sushi>& s) const { return Live(s) && s->touchAreaEnabled(); }
    int PooledInUse() const {
        int n = 0;
        for (auto& g : gm->dishStack->pooledObjects) n += g && g->activeSelf();
        return n;
    }

    // Stacks plates by hand up to one short of full, then eats the plate on `spot`, until a full
    // stack draws the frenzy (one time in four).
    void DrawFrenzy(game::ServingSpot spot = game::ServingSpot::Center) {
        const eng::Ref<game::Sushi>& plate = *gm->Spot(spot);
        for (int attempt = 0; attempt < 40 && Mode() == "NormalGameMode" && !Normal()->goingFrenzy;
             ++attempt) {
            ASSERT_TRUE(StepUntil([&] { return PooledInUse() == 0 && Ready(plate); }));
            game::DishStack* stack = gm->dishStack.Get();
            while (static_cast<int>(stack->dishes.size()) < 2 * stack->maxNumDishesPerStack - 1)
                stack->OnSushiTap(plate.Get());
            Tap(At(plate));
        }
        // The draw may already have led into the frenzy within the tap's frames.
        ASSERT_TRUE(Normal()->goingFrenzy || Mode() == "FrenzyGameMode") << "mode " << Mode();
        Tame();
        ASSERT_TRUE(StepUntil([&] { return Mode() == "FrenzyGameMode"; }));
    }

    // A live power-up riding the belt in view.
    game::Paffe* PutPowerUpOnBelt(float x = 0.9f) {
        eng::GameObject* item = eng::Prefabs::Instantiate(game::templates::kPaffe);
        item->transform().SetPosition({x, content::layout::kBeltY});
        game::EventManager::TriggerEvent(game::events::PaffeSpawned, item);
        Step();
        return item->GetChild(0)->GetComponent<game::Paffe>();
    }
    void TapPowerUp() {
        game::Paffe* p = PutPowerUpOnBelt();
        Tap(p->gameObject()->transform().position());
        ASSERT_TRUE(StepUntil([&] { return Mode() == "FlyingSushiMode"; }));
    }
    // Plates announced on a spot since the start of the test.
    int Announced(game::ServingSpot spot) const {
        int n = 0;
        for (auto& s : spawned.spots) n += s == spot;
        return n;
    }
    SpotEar spawned;
};

}  // namespace test
