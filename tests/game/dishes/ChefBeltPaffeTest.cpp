/*
 * Plays the chef, the conveyor belt and the power-ups frame by frame in a small dish world and
 * judges them mainly by the events they raise. Chef tests queue orders and follow them through the
 * serving animation to the request and the finished sushi. Belt tests let time pass or raise mode
 * events, while the power-up tests press, drag, tap and swipe one item. Fixtures start listening
 * before the action under test, because the counts hold only what was raised since then. The last
 * test sets camera shapes and checks where belt items enter.
 */
#include "content/CounterContent.h"
#include "engine/anim/Animator.h"
#include "engine/assets/Prefabs.h"
#include "engine/core/Random.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "game/core/EventManager.h"
#include "game/core/Templates.h"
#include "game/dishes/ChefServeAnimationScript.h"
#include "game/dishes/ConveyorBelt.h"
#include "game/dishes/EffectPool.h"
#include "game/dishes/Paffe.h"
#include "game/dishes/PaffeView.h"
#include "game/dishes/PowerUp.h"
#include "game/dishes/SushiRequestInfo.h"
#include "game/frontend/ScalableCamera.h"
#include "tests/game/dishes/DishWorld.h"

using eng::Vec2;
using game::ChefServeAnimationScript;
using game::OrderInfo;

namespace {

// The queue swings between two and three orders and never empties, so room freed at the front has
// to be reused: a queue that reclaimed it only when empty would outgrow its four places.
TEST(OrderQueueTest, AQueueThatNeverRunsDryKeepsItsOrderInTheRoomItWasGiven) {
    game::OrderQueue q;
    q.reserve(4);
    // Read back instead of assuming 4, since reserve may grant more than was asked for.
    const size_t room = q.capacity();
    int next = 0, served = 0;
    const auto push = [&] { q.push_back({std::to_string(next++), game::ServingSpot::Center, "CenterDish"}); };
    push();
    push();
    for (int round = 0; round < 1000; ++round) {
        push();
        ASSERT_EQ(q.front().type, std::to_string(served));
        q.pop_front();
        ++served;
        ASSERT_EQ(q.size(), 2u);
    }
    EXPECT_EQ(q.capacity(), room);
    // 1002 orders went in and 1000 came out, so iterating must start at the live front and give
    // only the last two.
    std::vector<std::string> left;
    for (const OrderInfo& o : q) left.push_back(o.type);
    EXPECT_EQ(left, (std::vector<std::string>{"1000", "1001"}));
}

class ChefTest : public test::DishWorld {
  protected:
    void SetUp() override {
        DishWorld::SetUp();
        chef = content::BuildChef()->GetComponent<ChefServeAnimationScript>();
        Listen({"SpawnSushiRequest", "SushiSpawned"});
    }
    ChefServeAnimationScript* chef = nullptr;
};

// One waiting order gives speed 1.0, two give 1.7 and three give 3.4. The speed is not lowered as
// the queue shrinks; it drops back to 1.0 only when the last order is done.
TEST_F(ChefTest, HeHurriesWhenOrdersPileUpAndSlowsDownWhenTheyAreServed) {
    chef->MakeOrder({"dish", game::ServingSpot::Center, "CenterDish"});
    EXPECT_FLOAT_EQ(chef->speed(), 1.0f);
    chef->MakeOrder({"dish", game::ServingSpot::Left, "LeftDish"});
    EXPECT_FLOAT_EQ(chef->speed(), 1.7f);
    chef->MakeOrder({"dish", game::ServingSpot::Right, "RightDish"});
    EXPECT_FLOAT_EQ(chef->speed(), 3.4f);
    // Served strictly one after the other; 3.4 until the last one ends.
    std::vector<float> speeds;
    // The limit of 240 frames, four seconds, makes a stuck chef fail the counts below instead of
    // hanging the test.
    for (int i = 0; i < 240 && Count("SushiSpawned") < 3; ++i) {
        Step();
        // Frames with an empty queue are left out, because the speed has already returned to 1.0
        // there.
        if (!chef->_orders.empty()) speeds.push_back(chef->speed());
    }
    EXPECT_EQ(Count("SpawnSushiRequest"), 3);
    EXPECT_EQ(Count("SushiSpawned"), 3);
    for (float s : speeds) EXPECT_FLOAT_EQ(s, 3.4f);
    EXPECT_TRUE(chef->_orders.empty());
    EXPECT_FLOAT_EQ(chef->speed(), 1.0f);
}

TEST_F(ChefTest, TableOrdersRunAtFiveAndAirOrdersAtThreePointFour) {
    chef->MakeOrder({"wooden_table", game::ServingSpot::Table, "TableSushi"});
    EXPECT_FLOAT_EQ(chef->speed(), 5.0f);
    // Empties the queue so that the next air order counts as the first of its burst; the speeds
    // depend on how many orders are waiting.
    chef->ClearOrders();
    chef->MakeOrder({"flying", game::ServingSpot::Air, "AirSushi"});
    EXPECT_FLOAT_EQ(chef->speed(), 3.4f);
    chef->MakeOrder({"flying", game::ServingSpot::Air, "AirSushi"});
    EXPECT_FLOAT_EQ(chef->speed(), 1.7f);  // the second order of a burst
    chef->MakeOrder({"flying", game::ServingSpot::Air, "AirSushi"});
    EXPECT_FLOAT_EQ(chef->speed(), 3.4f);
}

TEST_F(ChefTest, RequestsCarryTheAnimationsStringAndTheChefsSpeed) {
    struct Ear {
        game::SushiRequestInfo last;
        // Copies the record out of the payload, so it can be examined after the raise has
        // returned.
        void Hear(const game::Payload& p) { last = *p.AsRecord<game::SushiRequestInfo>(); }
    } ear;
    game::EventManager::StartListening(game::events::SpawnSushiRequest, game::Listener::Of<&Ear::Hear>(&ear));
    chef->MakeOrder({"dish", game::ServingSpot::Left, "LeftDish"});
    chef->MakeOrder({"dish", game::ServingSpot::Right, "RightDish"});
    // Stops at the first request, so what the ear holds is the Left order, sent at 1.7 because two
    // orders were waiting.
    for (int i = 0; i < 60 && Count("SpawnSushiRequest") == 0; ++i) Step();
    EXPECT_EQ(ear.last.type, "dish");
    EXPECT_EQ(ear.last.servingSpot, game::ServingSpot::Left);
    EXPECT_EQ(ear.last.animationStateName, "LeftDish");
    EXPECT_FLOAT_EQ(ear.last.entranceSpeed, 1.7f);
}

// The request string is where a spot comes in as text: every spot's name reads back as that spot,
// and one that names no spot is dropped, not served somewhere.
TEST_F(ChefTest, ARequestIsReadByItsSpotsNameAndOneNamingNoSpotIsDropped) {
    using game::ServingSpot;
    for (ServingSpot spot : {ServingSpot::Center, ServingSpot::Left, ServingSpot::Right, ServingSpot::Table,
                             ServingSpot::Air, ServingSpot::ConveyorBelt})
        EXPECT_EQ(game::ParseServingSpot(game::SpotName(spot)), spot) << game::SpotName(spot);
    // Names are matched with their case: "Center" is a spot and "center" is none.
    EXPECT_EQ(game::ParseServingSpot("center"), std::nullopt);
    EXPECT_EQ(game::ParseServingSpot(""), std::nullopt);
    // The three fields are the type, the spot and the animation state, separated by semicolons.
    // This valid request brings the count to 1, and the two bad ones after it must leave it there.
    chef->SpawnSushiRequest("dish;Table;TableSushi");
    EXPECT_EQ(Count("SpawnSushiRequest"), 1);
    chef->SpawnSushiRequest("dish;Counter;CenterDish");
    chef->SpawnSushiRequest("dish;;CenterDish");
    EXPECT_EQ(Count("SpawnSushiRequest"), 1);
}

TEST_F(ChefTest, OrdersMadeWhileNotAcceptingAreLost) {
    chef->_isAcceptingOrders = false;
    chef->MakeOrder({"dish", game::ServingSpot::Center, "CenterDish"});
    // Accepting again before any frame runs tells a lost order from a postponed one: an order that
    // had only been held back would be served within the next 120 frames.
    chef->_isAcceptingOrders = true;
    Step(120);
    EXPECT_EQ(Count("SpawnSushiRequest"), 0);
}

TEST_F(ChefTest, ClearingDuringAServingStillDeliversThatPlate) {
    chef->MakeOrder({"dish", game::ServingSpot::Center, "CenterDish"});
    // Two frames let the serving animation start. The request is raised from the running
    // animation, so clearing the queue after this point cannot take it back.
    Step(2);
    ASSERT_TRUE(chef->IsAnimating());
    chef->ClearOrders();
    for (int i = 0; i < 120 && chef->IsAnimating(); ++i) Step();
    EXPECT_EQ(Count("SpawnSushiRequest"), 1);
    EXPECT_FALSE(chef->IsAnimating());
    chef->OnAnimationEnd("LeftDish");  // matches nothing: removes nothing, harmless
}

TEST_F(ChefTest, TheTableSequencePutsTheTableAndItAnnouncesItsArrival) {
    Listen({"WoodenTableSpawned"});
    chef->PutWoodenTable();
    // Waits for the table's own announcement, and only then checks the resting height, which would
    // be wrong while the table is still on its way.
    for (int i = 0; i < 240 && Count("WoodenTableSpawned") == 0; ++i) Step();
    EXPECT_EQ(Count("WoodenTableSpawned"), 1);
    ASSERT_TRUE(chef->_woodenTable);
    EXPECT_NEAR(chef->_woodenTable->transform().position().y, 0.55f, 0.01f);
}

class BeltTest : public test::DishWorld {
  protected:
    void SetUp() override {
        DishWorld::SetUp();
        belt = content::BuildBelt()->GetComponent<game::ConveyorBelt>();
        Listen({"SpawnSushiRequest", "PaffeSpawned", "ConveyorBeltMoved"});
        // One frame runs before each test body, with the listeners already in place, so counts may
        // not start at zero; tests that need a baseline read the count first.
        Step();
    }
    game::ConveyorBelt* belt = nullptr;
};

TEST_F(BeltTest, NothingComesBeforeTheFirstNormalModeAndItemsComeAtLeastASecondApart) {
    StepSeconds(30.0f);
    EXPECT_EQ(Count("SpawnSushiRequest") + Count("PaffeSpawned"), 0);
    game::EventManager::TriggerEvent(game::events::NormalMode);
    std::vector<double> times;
    // One ear serves both events and writes to one list, so the gap is measured between
    // neighbouring items of either kind, such as a plate followed by a power-up.
    struct Ear {
        std::vector<double>* t;
        void Hear(const game::Payload&) { t->push_back(eng::Time::time); }
    } ear{&times};
    game::EventManager::StartListening(game::events::SpawnSushiRequest, game::Listener::Of<&Ear::Hear>(&ear));
    game::EventManager::StartListening(game::events::PaffeSpawned, game::Listener::Of<&Ear::Hear>(&ear));
    StepSeconds(60.0f);
    ASSERT_GT(times.size(), 10u);
    // The small tolerance absorbs rounding in the summed frame times.
    for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 1.0 - 1e-6);
}

TEST_F(BeltTest, AnItemCrossesTheScreenInEightToTenSeconds) {
    // Each move shifts items by 0.0207, so crossing 5.625 units takes 272 moves (272 × 0.0207 =
    // 5.63). The cap of 1200 frames is 20 seconds, so a belt that stands still fails the upper
    // bound instead of looping forever.
    int steps = 0;
    const double t0 = eng::Time::time;
    while (Count("ConveyorBeltMoved") * 0.0207f < 5.625f && steps++ < 1200) Step();
    const double crossing = eng::Time::time - t0;
    EXPECT_GE(crossing, 8.0);
    EXPECT_LE(crossing, 10.0);
}

TEST_F(BeltTest, ToggleStopsAndRestartsEverything) {
    game::EventManager::TriggerEvent(game::events::ToggleBelt);
    const int before = Count("ConveyorBeltMoved");
    StepSeconds(1.0f);
    EXPECT_EQ(Count("ConveyorBeltMoved"), before);
    belt->Move();  // a stray tick does nothing either
    EXPECT_EQ(Count("ConveyorBeltMoved"), before);
    game::EventManager::TriggerEvent(game::events::ToggleBelt);
    StepSeconds(1.0f);
    // A crossing of 272 moves in eight to ten seconds means about 27 to 34 moves a second, so more
    // than 20 leaves room for the restart.
    EXPECT_GT(Count("ConveyorBeltMoved"), before + 20);
}

TEST_F(BeltTest, ADeadPowerUpHasNoTouchAreaAndNoParticles) {
    // The belt brings nothing before normal mode, so this comes first; the lock does not stop
    // power-ups from coming, it makes them arrive dead.
    game::EventManager::TriggerEvent(game::events::NormalMode);
    game::EventManager::TriggerEvent(game::events::LockPaffe);
    // Many frames until the dice give a power-up.
    for (int i = 0; i < 200000 && Count("PaffeSpawned") == 0; ++i) Step();
    ASSERT_EQ(Count("PaffeSpawned"), 1);
    // Other events may come after it in the same frame.
    auto* item = static_cast<const eng::GameObject*>(Last("PaffeSpawned"));
    ASSERT_NE(item, nullptr);
    // The touch area sits on the first child and the particles on the third, so both have to be
    // switched off separately.
    EXPECT_FALSE(item->GetChild(0)->GetComponent<eng::BoxCollider2D>()->enabled());
    EXPECT_FALSE(item->GetChild(2)->GetComponent<eng::ParticleSystem>()->isPlaying());
}

class PaffeTest : public test::DishWorld {
  protected:
    // The item is built straight from its template with no belt in the world, so it moves only
    // through the input and the belt events a test sends.
    void SetUp() override {
        DishWorld::SetUp();
        Listen({"PaffeTapped"});
        eng::GameObject* item = eng::Prefabs::Instantiate(game::templates::kPaffe);
        item->transform().SetPosition({1.0f, -0.9f});
        root = item;
        paffe = item->GetChild(0)->GetComponent<game::Paffe>();
        Step();
    }
    Vec2 At() const { return paffe->gameObject()->transform().position(); }
    // Reads as false once the item is destroyed, which is how the tests see it go. The paffe
    // pointer below gives no such sign and must not be used after that.
    eng::Ref<eng::GameObject> root;
    game::Paffe* paffe = nullptr;
};

TEST_F(PaffeTest, ATapAnnouncesItOnceAndItIsGoneAtTheEndOfTheFrame) {
    Tap(At());
    EXPECT_EQ(Count("PaffeTapped"), 1);
    EXPECT_FALSE(root);
}

TEST_F(PaffeTest, ADraggedPowerUpLeavesTheBeltAndStaysWhereDropped) {
    const Vec2 start = At();
    Press(start);
    MoveTo(start + Vec2{0.2f, 0.9f});
    ASSERT_TRUE(paffe->isDragged);
    // A riding item would shift by 0.0207 here, about twenty times the tolerance of the next
    // check, so one still on the belt would be noticed.
    game::EventManager::TriggerEvent(game::events::ConveyorBeltMoved, -0.0207f);
    EXPECT_NEAR(root->transform().position().x, start.x + 0.2f, 1e-3f);  // not riding any more
    // Disabling its touch area while held: the drag still moves it, the swipe does nothing.
    paffe->SetLive(false);
    MoveTo(start + Vec2{0.3f, 1.0f});
    EXPECT_NEAR(root->transform().position().x, start.x + 0.3f, 1e-3f);
    // The touch area is off by now, so letting go must count neither as a swipe nor as a tap.
    Release(start + Vec2{0.3f, 1.0f});
    EXPECT_FALSE(paffe->isSwiped);
    EXPECT_EQ(Count("PaffeTapped"), 0);
}

TEST_F(PaffeTest, ASwipedPowerUpFliesOffAndIsDestroyedOffScreen) {
    Swipe(At(), At() + Vec2{0.3f, 1.2f});
    EXPECT_TRUE(paffe->isSwiped);
    // Flying off takes some frames, and the reference turning false ends the wait; five seconds is
    // the limit.
    for (int i = 0; i < 300 && root; ++i) Step();
    EXPECT_FALSE(root);
    EXPECT_EQ(Count("PaffeTapped"), 0);
}

TEST_F(PaffeTest, ADeadPowerUpCannotBeTaken) {
    paffe->SetLive(false);
    Tap(At());
    EXPECT_EQ(Count("PaffeTapped"), 0);
    EXPECT_TRUE(root);
}

// A power-up swiped off screen goes back to the pool; taken again, it rides and answers a tap as
// a new one does, with a new number, and the tap gives it back once more.
TEST_F(BeltTest, APowerUpTakenAgainFromThePoolRidesAndTapsAsANewOne) {
    const eng::TemplateKey& key = game::templates::kPaffe;
    // Follows the order of use: take, place, renew, then one frame before any touch. Renew is
    // called directly on what PaffeOf returns, so a freshly taken object must already count as
    // live.
    auto take = [&] {
        eng::GameObject* g = game::EffectPool::Take(key);
        g->transform().SetPosition({1.0f, -0.9f});
        game::PaffeView::PaffeOf(g)->Renew();
        Step();
        return g;
    };
    eng::GameObject* first = take();
    game::Paffe* p = game::PaffeView::PaffeOf(first);
    ASSERT_NE(p, nullptr);
    const int firstId = p->id;
    const Vec2 at = p->gameObject()->transform().position();
    Swipe(at, at + Vec2{0.3f, 1.2f});
    ASSERT_TRUE(p->isSwiped);
    // Pooled items are switched off, not destroyed, so the wait watches the active flag, and the
    // pointers to the object stay usable afterwards.
    for (int i = 0; i < 300 && first->activeSelf(); ++i) Step();
    ASSERT_FALSE(first->activeSelf()) << "put away off screen";
    EXPECT_EQ(game::PaffeView::PaffeOf(first), nullptr) << "the belt no longer counts it";
    EXPECT_EQ(game::EffectPool::freeCount(key), 1u);

    eng::GameObject* again = take();
    ASSERT_EQ(again, first) << "the same object, used again";
    ASSERT_EQ(game::PaffeView::PaffeOf(again), p);
    EXPECT_GT(p->id, firstId);
    EXPECT_FALSE(p->isSwiped);
    EXPECT_FALSE(p->isDragged);
    EXPECT_TRUE(p->touchAreaEnabled());
    // The swipe threw the item off screen, so both bodies must be back at the new place without
    // gravity; otherwise a part would fall or hang apart from the rest.
    for (eng::GameObject* part : {p->gameObject(), again->GetChild(1)}) {
        EXPECT_FLOAT_EQ(part->GetComponent<eng::Rigidbody2D>()->gravityScale(), 0.0f);
        EXPECT_NEAR(part->transform().position().x, 1.0f, 1e-4f);
        EXPECT_NEAR(part->transform().position().y, -0.9f, 1e-4f);
    }
    game::EventManager::TriggerEvent(game::events::ConveyorBeltMoved, -0.0207f);
    EXPECT_NEAR(again->transform().position().x, 1.0f - 0.0207f, 1e-4f) << "rides the belt again";
    // Listening starts only now, so the count covers the second use alone.
    Listen({"PaffeTapped"});
    Tap(p->gameObject()->transform().position());
    EXPECT_EQ(Count("PaffeTapped"), 1);
    EXPECT_FALSE(again->activeSelf());
    EXPECT_EQ(game::EffectPool::freeCount(key), 1u);
    const float awayX = again->transform().position().x;
    game::EventManager::TriggerEvent(game::events::ConveyorBeltMoved, -0.0207f);
    // Inactive objects keep their position, so a pooled item still hearing the belt would show up
    // here as a shift of 0.0207.
    EXPECT_FLOAT_EQ(again->transform().position().x, awayX) << "put away, it rides no more";
}

}  // namespace

// Belt items are put where no screen shape can see them arrive: the phone's x 5 up to 9:16, and
// as far out as the view reaches on a wider window.
struct EntryCase {
    int width, height;
    float x;
};
class BeltEntryPoint : public test::DishWorld, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(BeltEntryPoint, MovesOutWithTheViewAndStaysAtFiveUpToNineBySixteen) {
    const EntryCase c = GetParam();
    eng::Camera& cam = eng::Camera::main();
    // The pixel size and the view size together decide how far the camera sees, so all three are
    // set before the entry point is asked for.
    cam.pixelWidth = c.width;
    cam.pixelHeight = c.height;
    cam.orthographicSize = game::ScalableCamera::SizeFor(static_cast<float>(c.width) / c.height);
    const Vec2 entry = game::ConveyorBelt::EntryPoint();
    EXPECT_NEAR(entry.x, c.x, 1e-3f);
    EXPECT_FLOAT_EQ(entry.y, -0.9f);
    // A plate (0.8 wide) is wholly out of sight when it is put there.
    EXPECT_GT(entry.x - 0.4f, cam.halfWidth() + 1.0f);
}
// The wide cases follow 5 × aspect + 2.1875: 5 × 16/9 + 2.1875 = 11.0764 and 5 × 8 + 2.1875 =
// 42.1875. At 9:16 the same sum is 2.8125 + 2.1875 = 5, so the two rules meet without a jump.
// Equal shapes at different resolutions must give equal results.
INSTANTIATE_TEST_SUITE_P(Shapes, BeltEntryPoint,
                         ::testing::Values(EntryCase{540, 960, 5.0f}, EntryCase{1080, 1920, 5.0f},
                                           EntryCase{540, 1200, 5.0f}, EntryCase{960, 540, 11.0764f},
                                           EntryCase{1920, 1080, 11.0764f}, EntryCase{2400, 300, 42.1875f}));
