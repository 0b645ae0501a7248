/*
 * Reads the game's sources as text and checks with regular expressions that the event catalogue
 * and the bus calls agree. DeclaredNames takes the declared constants out of Events.h, while the
 * suite set-up sorts the first argument of the calls it finds into three shared collections. The
 * tests then only read those: one compares constants with their values, one looks for names from
 * outside the catalogue, and the last matches declarations against calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/Events.h"
#include "tests/support/GameSources.h"

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = SUSHI_SOURCE_DIR;
using test::GameSources;
using test::ReadAll;
using test::Source;

// The catalogue as declared: constant name -> value.
std::map<std::string, std::string> DeclaredNames() {
    const std::string header = ReadAll(kRoot / "game/core/Events.h");
    // Only a declaration spelled exactly this way is seen, its tokens parted by single spaces: one
    // for Foo with the text "Foo" yields the pair Foo, Foo. One laid out differently would drop
    // out of the checks unnoticed.
    const std::regex decl(R"re(inline constexpr EventOf<[^>]*> (\w+)\{"([^"]*)"\};)re");
    std::map<std::string, std::string> names;
    for (auto it = std::sregex_iterator(header.begin(), header.end(), decl); it != std::sregex_iterator();
         ++it)
        names[(*it)[1]] = (*it)[2];
    return names;
}

template <size_t N>
std::set<std::string> Values(const std::array<game::EventName, N>& list) {
    std::set<std::string> out;
    for (const game::EventName& n : list) out.insert(std::string(n.view()));
    return out;
}

class EventCatalogue : public ::testing::Test {
  protected:
    // Runs once for the suite, so the sources are scanned a single time. The argument is cut at
    // the first comma or closing bracket, enough to hold the event name.
    static void SetUpTestSuite() {
        sources = new std::vector<Source>(GameSources());
        // Every bus call of the game names its event by a constant of the catalogue.
        const std::regex call(R"((TriggerEvent|StartListening|StopListening)\(\s*([^,)]*))");
        raised = new std::set<std::string>();
        heard = new std::set<std::string>();
        others = new std::vector<std::string>();
        for (const Source& s : *sources) {
            // The bus itself takes names as parameters, which would land in others as false
            // alarms.
            if (s.path.starts_with("game/core/EventManager")) continue;
            for (auto it = std::sregex_iterator(s.text.begin(), s.text.end(), call);
                 it != std::sregex_iterator(); ++it) {
                const std::string op = (*it)[1];
                const std::string arg = (*it)[2];
                if (!arg.starts_with("events::")) {
                    others->push_back(s.path + ": " + op + "(" + arg);
                    continue;
                }
                // Eight is the length of "events::", so "events::SushiTapped" is stored as
                // "SushiTapped".
                const std::string name = arg.substr(8);
                if (op == "TriggerEvent") raised->insert(name);
                // StopListening has its argument checked above but counts as neither raising nor
                // hearing.
                if (op == "StartListening") heard->insert(name);
            }
        }
    }
    static void TearDownTestSuite() {
        delete sources;
        delete raised;
        delete heard;
        delete others;
    }
    static inline std::vector<Source>* sources = nullptr;
    static inline std::set<std::string>* raised = nullptr;
    static inline std::set<std::string>* heard = nullptr;
    static inline std::vector<std::string>* others = nullptr;
};

TEST_F(EventCatalogue, NamesEveryEventByItsOwnNameAsItsValue) {
    const auto names = DeclaredNames();
    // If the pattern stopped matching, the loop below would pass over an empty map; this floor
    // turns that into a failure.
    ASSERT_GE(names.size(), 30u) << "the catalogue could not be read";
    for (const auto& [constant, value] : names) EXPECT_EQ(constant, value) << "the trace writes the value";
}

TEST_F(EventCatalogue, EveryBusCallOfTheGameUsesACatalogueConstant) {
    EXPECT_TRUE(others->empty()) << ::testing::PrintToString(*others);
    // A name made on the spot would escape the checks below.
    const std::regex made(R"(EventName\s*[{(])");
    for (const Source& s : *sources) {
        if (s.path == "game/core/Events.h") continue;
        EXPECT_FALSE(std::regex_search(s.text, made)) << s.path << " makes an event name of its own";
    }
}

TEST_F(EventCatalogue, EveryNameIsRaisedSomewhereAndHeardSomewhere) {
    const auto awaitingRaiser = Values(game::events::kAwaitingRaiser);
    const auto awaitingListener = Values(game::events::kAwaitingListener);
    for (const auto& [constant, value] : DeclaredNames()) {
        // The waiting lists hold values and the scanned sets hold constants, hence the two
        // different keys. An exemption works both ways: a listed name must not be raised, so a
        // list entry that is out of date fails too.
        if (awaitingRaiser.count(value)) {
            EXPECT_FALSE(raised->count(constant))
                << constant << " is raised now: take it off kAwaitingRaiser";
        } else {
            EXPECT_TRUE(raised->count(constant)) << constant << " is raised nowhere in the game";
        }
        if (awaitingListener.count(value)) {
            EXPECT_FALSE(heard->count(constant))
                << constant << " is heard now: take it off kAwaitingListener";
        } else {
            EXPECT_TRUE(heard->count(constant)) << constant << " is heard nowhere in the game";
        }
    }
}

}  // namespace
