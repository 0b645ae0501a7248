#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/Handheld.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/SpriteRenderer.h"
#include "game/core/EventManager.h"
#include "game/dishes/ConveyorBeltSushi.h"
#include "game/dishes/FlyingSushi.h"
#include "game/dishes/PlateView.h"
#include "game/dishes/SimpleSushi.h"
#include "tests/game/dishes/DishWorld.h"

using eng::Vec2;
using game::Sushi;

namespace {

class SushiTest : public test::DishWorld {
  protected:
    void SetUp() override {
        DishWorld::SetUp();
        Listen({"SushiTapped", "SushiSwiped", "SushiSpawned", "FlyingSushiDestroy"});
        eng::Handheld::ResetCounters();
    }
    // Fields read by a listener at the moment of the raise.
    struct Bite {
        int tapCounter;
        bool isHosomaki;
    };
};

TEST_F(SushiTest, ACounterPlateIsAnnouncedAtTheEndOfItsEntranceAndEatenByATap) {
    Sushi* s = factory->creator("dish")->CreateSushi("dish", game::ServingSpot::Center, 100, "Tamago", 1.0f);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Count("SushiSpawned"), 0);  // entering
    EXPECT_FALSE(s->touchAreaEnabled());
    for (int i = 0; i < 60 && Count("SushiSpawned") == 0; ++i) Step();
    ASSERT_EQ(Count("SushiSpawned"), 1);
    EXPECT_NEAR(At(s).x, 0.0f, 1e-3f);  // landed on the centre spot
    s->SetTouchAreaEnabled(true);
    eng::GameObject* root = s->root();
    eng::Ref<Sushi> behaviour(s);
    Tap(At(s));
    EXPECT_EQ(Count("SushiTapped"), 1);
    EXPECT_FALSE(root->activeSelf());  // back in the pool
    EXPECT_FALSE(behaviour);           // the plate behaviour lived for one serving
    EXPECT_EQ(root->GetChild(0)->GetComponent<Sushi>(), nullptr);
}

TEST_F(SushiTest, APlateDraggedOnceRefusesTapsButCanStillBeSwiped) {
    Sushi* s = Serve("dish", game::ServingSpot::Left, 100, "Inari");
    const Vec2 start = At(s);
    Press(start);
    MoveTo(start + Vec2{0.6f, 0});
    MoveTo(start);  // back where it was, within the threshold of the start? No: the drag flag stays
    Release(start);
    EXPECT_TRUE(s->alreadyDragged);
    Tap(At(s));
    EXPECT_EQ(Count("SushiTapped"), 0);
    Swipe(At(s), At(s) + Vec2{0, 1.5f});
    EXPECT_EQ(Count("SushiSwiped"), 1);
}

TEST_F(SushiTest, ASwipeThrowsThePlateOffOnceAndItIsResetOffScreen) {
    Sushi* s = Serve("dish", game::ServingSpot::Right, 100, "Tamago");
    eng::GameObject* root = s->root();
    Swipe(At(s), At(s) + Vec2{0.4f, 1.2f});
    EXPECT_EQ(Count("SushiSwiped"), 1);
    EXPECT_TRUE(s->isSwiped);
    EXPECT_FALSE(s->touchAreaEnabled());
    EXPECT_EQ(s->piece()->GetComponent<eng::SpriteRenderer>()->sortingOrder, 91);
    s->OnSwipe(45, 160, {});  // a second swipe does nothing
    EXPECT_EQ(Count("SushiSwiped"), 1);
    // It flies up and out, then is put back in the pool.
    for (int i = 0; i < 180 && root->activeSelf(); ++i) Step();
    EXPECT_FALSE(root->activeSelf());
    EXPECT_EQ(Count("SushiTapped"), 0);
}

TEST_F(SushiTest, ATripleTapRollIsEatenInThreeBites) {
    std::vector<int> counters;
    struct Ear {
        std::vector<int>* out;
        void Hear(const game::Payload& p) { out->push_back(p.As<Sushi>()->tapCounter); }
    } ear{&counters};
    game::EventManager::StartListening(game::events::SushiTapped, game::Listener::Of<&Ear::Hear>(&ear));
    Sushi* s = Serve("dish", game::ServingSpot::Center, 200, "Tekkamaki");
    ASSERT_TRUE(s->isHosomaki);
    auto* sprite = s->piece()->GetComponent<eng::SpriteRenderer>();
    Tap(At(s));
    ASSERT_NE(sprite->sprite, nullptr);
    EXPECT_EQ(sprite->sprite->name(), "Tekkamaki1");
    Tap(At(s));
    EXPECT_EQ(sprite->sprite->name(), "Tekkamaki2");
    eng::GameObject* root = s->root();
    EXPECT_TRUE(root->activeSelf());
    Tap(At(s));
    EXPECT_EQ(counters, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(root->activeSelf());
}

TEST_F(SushiTest, VibrationFollowsTheSetting) {
    struct Case {
        bool set;
        int value;
        uint64_t buzzes;
    };
    for (const Case c : {Case{false, 0, 0}, Case{true, 0, 0}, Case{true, 2, 0}, Case{true, 1, 1}}) {
        eng::PlayerPrefs::DeleteAll();
        if (c.set) eng::PlayerPrefs::SetInt("vibration", c.value);
        eng::Handheld::ResetCounters();
        Sushi* s = Serve("dish", game::ServingSpot::Center, 100, "Tamago");
        Tap(At(s));
        EXPECT_EQ(eng::Handheld::vibrations(), c.buzzes) << c.value;
        if (c.buzzes) {
            EXPECT_EQ(eng::Handheld::lastMilliseconds(), 50);
        }
    }
}

TEST_F(SushiTest, ABeltPlateRidesTheBeltUntilDraggedOff) {
    Sushi* s = Serve("conveyor_belt_sushi", game::ServingSpot::ConveyorBelt, 100, "Tamago");
    EXPECT_EQ(Count("SushiSpawned"), 1);  // announced as soon as built
    EXPECT_TRUE(s->touchAreaEnabled());
    EXPECT_EQ(At(s), (Vec2{5.0f, -0.9f}));
    for (int i = 0; i < 60; ++i) game::EventManager::TriggerEvent(game::events::ConveyorBeltMoved, -0.0207f);
    Step();
    EXPECT_NEAR(At(s).x, 5.0f - 60 * 0.0207f, 1e-3f);
    EXPECT_TRUE(s->root()->activeSelf());  // started off screen: not reset before it was seen
    // Bring it into view and drag it off the belt.
    for (int i = 0; i < 120; ++i) game::EventManager::TriggerEvent(game::events::ConveyorBeltMoved, -0.0207f);
    Step();
    const Vec2 onBelt = At(s);
    Press(onBelt);
    MoveTo(onBelt + Vec2{0, 0.8f});
    Release(onBelt + Vec2{0, 0.8f});  // dropped without a swipe? it was dragged: swiped
    const float x = s->root()->transform().position().x;
    game::EventManager::TriggerEvent(game::events::ConveyorBeltMoved, -0.0207f);
    EXPECT_FLOAT_EQ(s->root()->transform().position().x, x);
}

TEST_F(SushiTest, AFlyingPlateRefusesTapsOnTheWayUpAndIsEatenByAPressOnTheWayDown) {
    Sushi* s = factory->creator("flying")->CreateSushi("flying", game::ServingSpot::Air, 100, "Tamago", 1.0f);
    auto* flying = dynamic_cast<game::FlyingSushi*>(s);
    ASSERT_NE(flying, nullptr);
    EXPECT_FALSE(s->isSwipeEnabled);
    EXPECT_FALSE(s->plate()->GetComponent<eng::SpriteRenderer>()->enabled());
    s->SetTouchAreaEnabled(true);
    Step(3);
    Press(At(s));  // on its way up
    EXPECT_EQ(Count("SushiTapped"), 0);
    Release(At(s));
    // Up and out of the top: it comes back at the re-entry point, ready to be eaten.
    for (int i = 0; i < 240 && !flying->wentOutOfScreen; ++i) Step();
    ASSERT_TRUE(flying->wentOutOfScreen);
    EXPECT_TRUE(s->isTapEnabled);
    s->piece()->GetComponent<eng::Rigidbody2D>()->SetGravityScale(1.0f);
    // As the flying mode's launch would: a fast spin flickers its size on the top edge.
    s->piece()->GetComponent<eng::Rigidbody2D>()->SetAngularVelocity(0.0f);
    for (int i = 0; i < 240 && At(s).y > 2.0f; ++i) Step();
    Press(At(s));
    EXPECT_EQ(Count("SushiTapped"), 1);
    ASSERT_EQ(Count("FlyingSushiDestroy"), 1);
    // Eaten before it is announced destroyed.
    EXPECT_LT(
        std::find_if(heard.begin(), heard.end(), [](auto& h) { return h.name == "SushiTapped"; }),
        std::find_if(heard.begin(), heard.end(), [](auto& h) { return h.name == "FlyingSushiDestroy"; }));
}

TEST_F(SushiTest, AResetPlateRebuiltInTheSameFrameKeepsItsLayout) {
    Sushi* first = Serve("dish", game::ServingSpot::Center, 100, "Tamago");
    first->hasWasabi = true;
    factory->creator("dish")->AddWasabi(first);
    ASSERT_EQ(first->root()->childCount(), 3u);
    eng::GameObject* root = first->root();
    first->ResetSushi();
    // Every other plate is busy, so the same object is taken again at once.
    for (auto& ref : factory->pooledObjects)
        if (ref.Get() != root) ref->SetActive(true);
    factory->creator("dish")->wasabiSushiSpawnPercentage = 0;  // no smoke of its own from the dice
    Sushi* second =
        factory->creator("dish")->CreateSushi("dish", game::ServingSpot::Center, 100, "Inari", 1.0f);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->root(), root);
    EXPECT_NE(second, first);
    EXPECT_TRUE(first->destroyed);
    EXPECT_EQ(root->childCount(), 2u);  // the old smoke no longer stands at index 2
    auto* view = game::PlateView::Of(root);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->smoke) << "the view forgets the old serving's smoke";
    factory->creator("dish")->AddWasabi(second);
    EXPECT_EQ(root->childCount(), 3u);
    EXPECT_EQ(view->smoke.Get(), root->GetChild(2));
}

}  // namespace
