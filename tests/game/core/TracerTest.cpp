/*
 * Hooks a tracer in as the event manager's observer, raises three events with a number, nothing
 * and an object as payload, then unhooks it and checks the file it wrote line by line. Two smaller
 * tests cover a path that cannot be opened and the text form of numbers. The observer and the
 * snapshot hook are static, so the fixture has to clear them after each test.
 */
#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/core/SceneManager.h"
#include "game/core/Tracer.h"
#include "tests/support/ExpectedErrors.h"
#include "tests/support/TestWorld.h"

namespace {

class TracerTest : public test::TestWorld {
  protected:
    // Both go before the base class takes the world down, so no later raise can reach a tracer or
    // a snapshot function of a finished test.
    void TearDown() override {
        game::EventManager::SetObserver(nullptr);
        game::Tracer::ClearHooks();
        TestWorld::TearDown();
    }
    std::string Read(const std::string& path) {
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

struct Counter {
    void Hear(const game::Payload&) {}
};

TEST_F(TracerTest, WritesOneShortLinePerRaiseWhenItsDispatchReturns) {
    // Every line names the scene its event happened in.
    eng::SceneManager::RegisterScene("TraceRoom", [] {});
    eng::SceneManager::LoadScene("TraceRoom");
    Step(1);
    game::EventManager::CreateHost();
    eng::GameObject* chef = Create("Chef");
    // The float sum is not exactly 0.3, so the 0.3 expected in the third line also shows that
    // positions are rounded.
    chef->transform().SetPosition({0.1f + 0.2f, 2.45f});
    const std::string path = ::testing::TempDir() + "trace.jsonl";
    {
        game::Tracer tracer;
        ASSERT_TRUE(tracer.Open(path));
        game::Tracer::SetSnapshot([](game::TraceJson& j) { j.Str("scene", "Test"); });
        game::EventManager::SetObserver(&tracer);
        // This is the second frame: at 60 frames a second, 2/60 gives the 0.0333 expected in the
        // first line.
        Step(1);
        game::EventManager::TriggerEvent(game::events::ConveyorBeltMoved, -0.0207f);
        game::EventManager::TriggerEvent(game::events::WoodenTableSpawned);
        game::EventManager::TriggerEvent(game::events::PaffeSpawned, chef);
        // The observer is a pointer to a local, so it is unhooked before the block ends; the file
        // is read only after the tracer is gone.
        game::EventManager::SetObserver(nullptr);
    }
    std::istringstream lines(Read(path));
    std::string l1, l2, l3;
    std::getline(lines, l1);
    std::getline(lines, l2);
    std::getline(lines, l3);
    EXPECT_EQ(
        l1,
        R"({"frame":2,"time":0.0333,"realTime":0.0333,"scene":"TraceRoom","name":"ConveyorBeltMoved","depth":0,)"
        R"("payload":{"kind":"float","value":-0.0207},"before":{"scene":"Test"},"after":{"scene":"Test"}})");
    EXPECT_NE(l2.find(R"("payload":null)"), std::string::npos);
    EXPECT_NE(l3.find(R"("payload":{"kind":"object","name":"Chef","x":0.3,"y":2.45})"), std::string::npos);
}

TEST_F(TracerTest, AnUnwritableFileIsRefused) {
    game::Tracer tracer;
    test::ExpectedErrors errors;
    // The refusal shows twice: in the return value and in a reported error that names the path.
    EXPECT_FALSE(tracer.Open("/nonexistent-folder/trace.jsonl"));
    EXPECT_TRUE(errors.Saw("/nonexistent-folder/trace.jsonl"));
}

// Numbers are written as printf's %.10g writes them, whichever way the writer takes.
TEST(TraceJsonTest, NumbersAreWrittenAsTenSignificantDigits) {
    const double values[] = {0.0,       1.0,         -1.0,     0.5,     2.0167,      -0.0207,
                             0.0001,    -0.0001,     12.3,     100.0,   999999.9999, -999999.9999,
                             1000000.0, 123456.7891, 1e-5,     0.12345, 1.0 / 3.0,   1e12,
                             -2.5e-7,   36000.0,     600.0001, 7.25};
    for (const double raw : values) {
        for (const double v : {raw, game::Tracer::Round(raw)}) {  // as given and as the trace rounds it
            std::string out;
            game::TraceJson(out).Num(v);
            char expected[32];
            std::snprintf(expected, sizeof expected, "%.10g", v);
            EXPECT_EQ(out, expected) << raw;
        }
    }
}

}  // namespace
