/*
 * Pins down how the event bus registers, dispatches and forgets listeners. The fixture puts one
 * bus in a test world, and its Ears append their tags to a shared log, so the order of calls can
 * be compared as a list of strings. Handlers hooked in through onHear raise, subscribe, stop or
 * throw in the middle of a dispatch. Scene objects are destroyed only at the end of a frame, so
 * tests about dead owners must Step before they raise again.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/SceneManager.h"
#include "game/core/EventManager.h"
#include "tests/support/TestWorld.h"

using game::EventManager;
using game::Listener;
using game::Payload;

namespace {

// A scene object that records what it hears.
class Ear : public eng::Behaviour {
  public:
    std::vector<std::string>* log = nullptr;
    std::string tag;
    // Runs after the tag is logged, so whatever a nested raise logs comes behind this Ear's own
    // entry.
    std::function<void()> onHear;
    void Hear(const Payload&) {
        if (log) log->push_back(tag);
        if (onHear) onHear();
    }
    void HearToo(const Payload&) {
        // The added quote mark tells this handler's entries from those of Hear on the same Ear.
        if (log) log->push_back(tag + "'");
    }
};

// A plain owner (not a scene object), like a plate creator.
struct PlainOwner {
    int calls = 0;
    void Hear(const Payload&) { ++calls; }
};

struct PayloadEar {
    Ear* last = nullptr;
    void Hear(const Payload& p) { last = p.As<Ear>(); }
};

class EventBusTest : public test::TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        // The world has to be set up first, since the host is an object in it. The static calls in
        // the tests then reach this bus.
        bus = EventManager::CreateHost();
    }
    Ear* MakeEar(const std::string& tag) {
        Ear* e = Create(tag.c_str())->AddComponent<Ear>();
        e->log = &log;
        e->tag = tag;
        return e;
    }
    // Makes a new Listener at each call; stopping with one works because listeners compare by
    // owner and handler.
    static Listener L(Ear* e) { return Listener::Of<&Ear::Hear>(e); }
    EventManager* bus = nullptr;
    std::vector<std::string> log;
    PayloadEar payloadEar;
};

TEST_F(EventBusTest, CallsListenersInSubscriptionOrderWithThePayload) {
    Ear* a = MakeEar("a");
    Ear* b = MakeEar("b");
    EventManager::ListenUntyped(game::events::SushiTapped, L(a));
    EventManager::ListenUntyped(game::events::SushiTapped, L(b));
    EventManager::ListenUntyped(game::events::SushiTapped, Listener::Of<&PayloadEar::Hear>(&payloadEar));
    // The payload carries a pointer to an Ear, and PayloadEar gets the same pointer back by asking
    // for that type.
    EventManager::RaiseUntyped(game::events::SushiTapped, Payload(a));
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(payloadEar.last, a);
}

TEST_F(EventBusTest, RaisingAnUnknownNameCreatesNoChannel) {
    Ear* a = MakeEar("a");
    EventManager::RaiseUntyped(game::EventName{"Nobody"});
    // Raising only looks a channel up; it is the subscription below that makes one. The log then
    // holds a single "a", as the earlier raise is not kept for later listeners.
    EXPECT_EQ(bus->channelCount(), 0u);
    EventManager::ListenUntyped(game::EventName{"Nobody"}, L(a));
    EventManager::RaiseUntyped(game::EventName{"Nobody"});
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
}

TEST_F(EventBusTest, NamesAreCaseSensitive) {
    Ear* a = MakeEar("a");
    EventManager::ListenUntyped(game::events::SushiTapped, L(a));
    EventManager::RaiseUntyped(game::EventName{"Sushitapped"});
    EventManager::RaiseUntyped(game::EventName{"sushiTapped"});
    EXPECT_TRUE(log.empty());
}

TEST_F(EventBusTest, DuplicateRegistrationRunsTwiceAndOneStopRemovesBoth) {
    Ear* a = MakeEar("a");
    EventManager::ListenUntyped(game::EventName{"E"}, L(a));
    EventManager::ListenUntyped(game::EventName{"E"}, L(a));
    EventManager::RaiseUntyped(game::EventName{"E"});
    EXPECT_EQ(log.size(), 2u);
    // A freshly made listener for the same owner and handler is equal to the first.
    EventManager::StopListeningUntyped(game::EventName{"E"}, Listener::Of<&Ear::Hear>(a));
    EventManager::RaiseUntyped(game::EventName{"E"});
    // Still two entries, both from the first raise: the one stop took out both equal
    // registrations.
    EXPECT_EQ(log.size(), 2u);
    EXPECT_NE(bus->FindChannel(game::EventName{"E"}), nullptr);  // the channel stays, empty
}

TEST_F(EventBusTest, ListenerIdentityIsOwnerAndHandler) {
    Ear* a = MakeEar("a");
    Ear* b = MakeEar("b");
    EXPECT_EQ(Listener::Of<&Ear::Hear>(a), Listener::Of<&Ear::Hear>(a));
    EXPECT_FALSE(Listener::Of<&Ear::Hear>(a) == Listener::Of<&Ear::HearToo>(a));
    EXPECT_FALSE(Listener::Of<&Ear::Hear>(a) == Listener::Of<&Ear::Hear>(b));
    EventManager::ListenUntyped(game::EventName{"E"}, Listener::Of<&Ear::Hear>(a));
    EventManager::ListenUntyped(game::EventName{"E"}, Listener::Of<&Ear::HearToo>(a));
    EventManager::StopListeningUntyped(game::EventName{"E"}, Listener::Of<&Ear::Hear>(a));
    EventManager::RaiseUntyped(game::EventName{"E"});
    EXPECT_EQ(log, (std::vector<std::string>{"a'"}));
}

// A raise works on the listeners as they stood when it began. Here that is a and b, so stopping b
// and adding late from inside a's handler changes nothing until the next raise.
TEST_F(EventBusTest, ChangesDuringADispatchTakeEffectFromTheNextRaise) {
    Ear* a = MakeEar("a");
    Ear* b = MakeEar("b");
    Ear* late = MakeEar("late");
    a->onHear = [&] {
        EventManager::StopListeningUntyped(game::EventName{"E"}, L(b));  // b is still called by this raise
        EventManager::ListenUntyped(game::EventName{"E"}, L(late));      // late is not
    };
    EventManager::ListenUntyped(game::EventName{"E"}, L(a));
    EventManager::ListenUntyped(game::EventName{"E"}, L(b));
    EventManager::RaiseUntyped(game::EventName{"E"});
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    log.clear();
    // Without this the second raise would run the handler again and subscribe late once more.
    a->onHear = nullptr;
    EventManager::RaiseUntyped(game::EventName{"E"});
    EXPECT_EQ(log, (std::vector<std::string>{"a", "late"}));
}

TEST_F(EventBusTest, NestedRaisesAreDispatchedDepthFirst) {
    Ear* outer1 = MakeEar("outer1");
    Ear* outer2 = MakeEar("outer2");
    Ear* inner = MakeEar("inner");
    std::vector<int> depths;
    outer1->onHear = [&] {
        depths.push_back(EventManager::depth());
        EventManager::RaiseUntyped(game::EventName{"Inner"});
    };
    inner->onHear = [&] { depths.push_back(EventManager::depth()); };
    EventManager::ListenUntyped(game::EventName{"Outer"}, L(outer1));
    EventManager::ListenUntyped(game::EventName{"Outer"}, L(outer2));
    EventManager::ListenUntyped(game::EventName{"Inner"}, L(inner));
    EventManager::RaiseUntyped(game::EventName{"Outer"});
    EXPECT_EQ(log, (std::vector<std::string>{"outer1", "inner", "outer2"}));
    // The depth counts the raises under way, the current one included: 1 inside Outer's handler, 2
    // inside Inner's, and 0 once all have returned.
    EXPECT_EQ(depths, (std::vector<int>{1, 2}));
    EXPECT_EQ(EventManager::depth(), 0);
}

TEST_F(EventBusTest, ReentrantRaiseOfTheSameNameKeepsBothSnapshots) {
    Ear* a = MakeEar("a");
    Ear* b = MakeEar("b");
    int n = 0;
    a->onHear = [&] {
        // Only the first call raises again; without the counter the recursion would not end. The
        // outer raise logs a, the inner one runs through a and b, then the outer one goes on to
        // its own b: a, a, b, b.
        if (n++ == 0) EventManager::RaiseUntyped(game::EventName{"E"});
    };
    EventManager::ListenUntyped(game::EventName{"E"}, L(a));
    EventManager::ListenUntyped(game::EventName{"E"}, L(b));
    EventManager::RaiseUntyped(game::EventName{"E"});
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a", "b", "b"}));
}

TEST_F(EventBusTest, DestroyedOwnersAreSkippedAndLaterListenersStillRun) {
    Ear* a = MakeEar("a");
    Ear* gone = MakeEar("gone");
    Ear* c = MakeEar("c");
    EventManager::ListenUntyped(game::EventName{"E"}, L(a));
    EventManager::ListenUntyped(game::EventName{"E"}, L(gone));
    EventManager::ListenUntyped(game::EventName{"E"}, L(c));
    eng::Destroy(gone->gameObject());
    Step();  // destruction happens at the end of the frame
    EventManager::RaiseUntyped(game::EventName{"E"});
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
}

TEST_F(EventBusTest, RegistrationsOfDestroyedOwnersAreDropped) {
    Ear* a = MakeEar("a");
    EventManager::ListenUntyped(game::EventName{"Raised"}, L(MakeEar("gone1")));
    EventManager::ListenUntyped(game::EventName{"Raised"}, L(a));
    EventManager::ListenUntyped(game::EventName{"Subscribed"}, L(MakeEar("gone2")));
    EventManager::ListenUntyped(game::EventName{"Untouched"}, L(MakeEar("gone3")));
    for (const char* name : {"gone1", "gone2", "gone3"}) eng::Destroy(eng::World::Get().Find(name));
    Step();
    // Destroying an owner does not take its registration away by itself: gone1, a, gone2 and gone3
    // still count as four. The three ways of dropping them follow, each tried on a channel of its
    // own.
    ASSERT_EQ(bus->registrationCount(), 4u);
    EventManager::RaiseUntyped(game::EventName{"Raised"});  // a raise drops what it skipped
    EXPECT_EQ(bus->FindChannel(game::EventName{"Raised"})->listeners.size(), 1u);
    EventManager::ListenUntyped(game::EventName{"Subscribed"}, L(a));  // so does a subscription
    EXPECT_EQ(bus->FindChannel(game::EventName{"Subscribed"})->listeners.size(), 1u);
    bus->DropStale();  // and a sweep, for channels nobody touches
    EXPECT_EQ(bus->FindChannel(game::EventName{"Untouched"})->listeners.size(), 0u);
    // Subscribed gained a live listener but was never raised, so the one entry comes from Raised.
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
}

TEST_F(EventBusTest, AHandlerThatDestroysAndRaisesDoesNotDisturbTheOuterDispatch) {
    Ear* a = MakeEar("a");
    Ear* gone = MakeEar("gone");
    Ear* c = MakeEar("c");
    EventManager::ListenUntyped(game::EventName{"E"}, L(gone));
    EventManager::ListenUntyped(game::EventName{"E"}, L(a));
    EventManager::ListenUntyped(game::EventName{"E"}, L(c));
    eng::Destroy(gone->gameObject());
    Step();
    int inner = 0;
    // The nested raise of the same name prunes the channel while the outer one is mid-way.
    a->onHear = [&] {
        // By now gone is destroyed but still registered ahead of a. The inner raise drops it,
        // which shifts the channel's list, yet the outer raise must go on to c without skipping or
        // repeating anyone: a, then a and c from inside, then c.
        if (inner++ == 0) EventManager::RaiseUntyped(game::EventName{"E"});
    };
    EventManager::RaiseUntyped(game::EventName{"E"});
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a", "c", "c"}));
}

// Far deeper than the game ever goes (it nests three or four raises), with several listeners on
// every level so the outer levels' registrations must survive the inner ones growing the store.
TEST_F(EventBusTest, RaisesNestedSixtyFourDeepDispatchEveryLevelInFull) {
    constexpr int kDepth = 64;
    std::vector<std::string> names;
    // All names are in place before the handlers are made, because those hold the vector by
    // reference and read the next level's name from it during the raise.
    for (int d = 0; d < kDepth; ++d) names.push_back("Level" + std::to_string(d));
    for (int d = 0; d < kDepth; ++d) {
        Ear* first = MakeEar("first" + std::to_string(d));
        if (d + 1 < kDepth)
            first->onHear = [&names, d] { EventManager::RaiseUntyped(game::EventName{names[d + 1]}); };
        EventManager::ListenUntyped(game::EventName{names[d]}, L(first));
        for (int k = 0; k < 3; ++k)
            EventManager::ListenUntyped(game::EventName{names[d]}, L(MakeEar("after" + std::to_string(d))));
    }
    int deepest = 0;
    // The last level has no handler of its own, as there is nothing deeper to raise, so it is free
    // to record the depth. The 63 in the name is kDepth - 1 and has to change along with it.
    eng::World::Get().Find("first63")->GetComponent<Ear>()->onHear = [&] { deepest = EventManager::depth(); };
    EventManager::RaiseUntyped(game::EventName{names[0]});
    EXPECT_EQ(deepest, kDepth);
    // Four listeners on each of 64 levels make 256 entries.
    ASSERT_EQ(log.size(), static_cast<size_t>(kDepth * 4));
    // Depth first: every level's first listener on the way down, then the others on the way up.
    for (int d = 0; d < kDepth; ++d) EXPECT_EQ(log[d], "first" + std::to_string(d));
    // The way up starts at entry 64 with the three of level 63 and ends with those of level 0 at
    // entries 253 to 255.
    for (int d = kDepth - 1, at = kDepth; d >= 0; --d)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(log[at++], "after" + std::to_string(d));
    EXPECT_EQ(EventManager::depth(), 0);
}

TEST_F(EventBusTest, PlainOwnersAreNeverStale) {
    PlainOwner owner;
    EventManager::ListenUntyped(game::events::LevelIncremented, Listener::Of<&PlainOwner::Hear>(&owner));
    Step();
    // Subscribed through the untyped call and raised through the typed one: both lead to the same
    // channel.
    EventManager::TriggerEvent(game::events::LevelIncremented);
    EXPECT_EQ(owner.calls, 1);
}

TEST_F(EventBusTest, ClearEventsForgetsEveryRegistration) {
    Ear* a = MakeEar("a");
    EventManager::ListenUntyped(game::EventName{"E"}, L(a));
    EventManager::ClearEvents();
    EventManager::RaiseUntyped(game::EventName{"E"});
    EXPECT_TRUE(log.empty());
    // Clearing leaves the bus usable, and the same listener can be registered afresh.
    EventManager::ListenUntyped(game::EventName{"E"}, L(a));
    EventManager::RaiseUntyped(game::EventName{"E"});
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(EventBusTest, AFailingHandlerEndsTheDispatchAndReachesTheRaiser) {
    Ear* a = MakeEar("a");
    Ear* b = MakeEar("b");
    a->onHear = [] { throw std::runtime_error("boom"); };
    EventManager::ListenUntyped(game::EventName{"E"}, L(a));
    EventManager::ListenUntyped(game::EventName{"E"}, L(b));
    EXPECT_THROW(EventManager::RaiseUntyped(game::EventName{"E"}), std::runtime_error);
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    // The depth must come back to 0 even when the raise is left by an exception, or later raises
    // would report a wrong level.
    EXPECT_EQ(EventManager::depth(), 0);
    a->onHear = nullptr;
    EventManager::RaiseUntyped(game::EventName{"E"});  // the failed raise left nothing behind
    // The first "a" is from the failed raise; the other two show that b was kept and is reached
    // again.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a", "b"}));
}

TEST_F(EventBusTest, StopListeningWithoutABusDoesNothing) {
    Ear* a = MakeEar("a");
    eng::Destroy(bus->gameObject());
    // The bus is gone, and Instance with it, only after the frame has ended.
    Step();
    EXPECT_EQ(EventManager::Instance, nullptr);
    EventManager::StopListeningUntyped(game::EventName{"E"}, L(a));  // program shutdown: harmless
}

TEST_F(EventBusTest, ASecondBusRemovesItsHostAndTheFirstKeepsWorkingAcrossScenes) {
    Ear* keeper = MakeEar("keeper");
    // Keeps the listener's owner alive through the scene change; otherwise its registration would
    // be stale by the final raise.
    eng::DontDestroyOnLoad(keeper->gameObject());
    EventManager::ListenUntyped(game::EventName{"E"}, L(keeper));
    eng::Ref<eng::GameObject> duplicateHost;
    eng::SceneManager::RegisterScene("Next",
                                     [&] { duplicateHost = EventManager::CreateHost()->gameObject(); });
    eng::SceneManager::LoadScene("Next");
    Step();  // loads the scene at the end of the frame
    EXPECT_EQ(EventManager::Instance, bus);
    // The first Step loads the scene, which creates the second host; this one lets its removal
    // take effect, after which the Ref reads as empty.
    Step();
    EXPECT_FALSE(duplicateHost);
    EventManager::RaiseUntyped(game::EventName{"E"});
    EXPECT_EQ(log, (std::vector<std::string>{"keeper"}));
}

class RecordingObserver : public game::IEventObserver {
  public:
    std::vector<std::string> seen;
    void OnRaise(std::string_view n, const Payload&, int d) override {
        // Builds entries such as "+Outer0": plus for the start, minus for the end, then the name
        // and the depth.
        seen.push_back("+" + std::string(n) + std::to_string(d));
    }
    void OnRaiseEnd(std::string_view n, const Payload&, int d) override {
        seen.push_back("-" + std::string(n) + std::to_string(d));
    }
};

TEST_F(EventBusTest, TheObserverSeesEveryRaiseAndItsEnd) {
    RecordingObserver obs;
    EventManager::SetObserver(&obs);
    Ear* a = MakeEar("a");
    a->onHear = [] { EventManager::RaiseUntyped(game::EventName{"Inner"}); };
    EventManager::ListenUntyped(game::EventName{"Outer"}, L(a));
    EventManager::RaiseUntyped(game::EventName{"Outer"});
    // A raise that finds no channel is still reported, start and end.
    EventManager::RaiseUntyped(game::EventName{"NoChannel"});
    // The observer is a local of this test and the bus was given its address, so it is unhooked
    // before it goes out of scope.
    EventManager::SetObserver(nullptr);
    // The observer is told the depth outside the raise, 0 for the outermost, whereas a handler
    // called by that same raise reads 1 from depth(). Inner's end comes before Outer's, as the
    // raises are nested.
    EXPECT_EQ(obs.seen, (std::vector<std::string>{"+Outer0", "+Inner1", "-Inner1", "-Outer0", "+NoChannel0",
                                                  "-NoChannel0"}));
}

}  // namespace
