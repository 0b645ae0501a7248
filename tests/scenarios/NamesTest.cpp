#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "content/Content.h"
#include "engine/assets/Prefabs.h"
#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/core/Settings.h"
#include "game/core/Templates.h"
#include "tests/support/GameSources.h"
#include "tests/support/GameWorld.h"

namespace {

// Names that pass between files (template keys, settings keys) are declared once, in a catalogue;
// these hold the catalogues to the stored names and the game to the catalogues.
class NamesTest : public test::GameWorld {};

TEST_F(NamesTest, EveryTemplateIsBuiltByTheContentAndNamedAfterItsKey) {
    content::RegisterAll();
    std::set<std::string> seen;
    for (const eng::TemplateKey* key : game::templates::kAll) {
        EXPECT_TRUE(seen.insert(key->str()).second) << key->str() << " is listed twice";
        EXPECT_TRUE(eng::Prefabs::Has(*key))
            << key->str() << " is declared but the content builds no such template";
        EXPECT_TRUE(key->str().starts_with("Prefabs/")) << key->str();
    }
    // Each constant is the key's last part: a changed key shows as a changed constant.
    const std::string header = test::ReadAll(std::string(SUSHI_SOURCE_DIR) + "/game/core/Templates.h");
    const std::regex decl(R"re(inline const eng::TemplateKey k(\w+)\{"Prefabs/([^"]*)"\};)re");
    size_t declared = 0;
    for (auto it = std::sregex_iterator(header.begin(), header.end(), decl); it != std::sregex_iterator();
         ++it) {
        ++declared;
        EXPECT_EQ((*it)[1], (*it)[2]);
    }
    EXPECT_EQ(declared, game::templates::kAll.size()) << "every declared key is in kAll";
}

TEST_F(NamesTest, AnUnknownTemplateIsAnErrorAndBuildsNothing) {
    std::vector<std::string> errors;
    eng::Log::SetSink([&](eng::LogLevel level, const std::string& msg) {
        if (level == eng::LogLevel::Error) errors.push_back(msg);
    });
    EXPECT_EQ(eng::Prefabs::Instantiate(eng::TemplateKey{"Prefabs/NoSuchThing"}), nullptr);
    eng::Log::SetSink({});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Prefabs/NoSuchThing"), std::string::npos);
}

// The keys are the settings file's: a changed one loses what players have stored.
TEST_F(NamesTest, SettingsKeepTheirStoredKeysAndTypes) {
    using K = eng::PlayerPrefs::Kind;
    struct Row {
        const std::string& key;
        K kind;
        const char* stored;
    };
    namespace s = game::settings;
    const Row rows[] = {
        {s::kLanguage.name(), K::String, "language"},
        {s::kVibration.name(), K::Int, "vibration"},
        {s::kVolumeSFX.name(), K::Float, "volumeSFX"},
        {s::kVolumeOST.name(), K::Float, "volumeOST"},
        {s::kTutorialDone.name(), K::Int, "tutorialDone"},
        {s::kIsFirstTime.name(), K::Int, "IsFirstTime"},
        {s::kSavedGame.name(), K::String, "SavedGame"},
        {s::kPendingScoreReports.name(), K::String, "PendingScoreReports"},
        {s::kReducedMotion.name(), K::Int, "reducedMotion"},
    };
    s::DeclareKinds();
    EXPECT_EQ(std::tuple_size_v<std::decay_t<decltype(s::kAll)>>, std::size(rows)) << "a key without a row";
    for (const Row& r : rows) {
        EXPECT_EQ(r.key, r.stored);
        // The declared type decides how a hand-typed value is read.
        eng::PlayerPrefs::Value v;
        std::string why;
        ASSERT_TRUE(eng::PlayerPrefs::FromText(r.key, "1", v, why)) << r.key << ": " << why;
        EXPECT_EQ(static_cast<int>(v.index()), static_cast<int>(r.kind)) << r.key;
    }
}

// A name the catalogues do not hold can only come from a string, and a payload the compiler does
// not check only from the bus's untyped calls; the game uses neither.
TEST_F(NamesTest, TheGameNamesTemplatesSettingsAndPayloadsOnlyThroughTheirDeclarations) {
    struct Rule {
        std::regex pattern;
        std::vector<std::string> homes;  // the files allowed to
        const char* what;
    };
    const Rule rules[] = {
        {std::regex(R"(TemplateKey\s*[{(])"), {"game/core/Templates.h"}, "makes a template key of its own"},
        {std::regex(R"(PlayerPrefs::(Get\w*|Set\w*|HasKey|DeleteKey|DeclareKind)\()"),
         {"game/core/Settings.h"},
         "reaches the settings store by a key of its own"},
        {std::regex(R"(SettingKey<[^>]*>\s*\w*\s*[{(])"),
         {"game/core/Settings.h"},
         "makes a settings key of its own"},
        {std::regex(R"(\b(RaiseUntyped|ListenUntyped|StopListeningUntyped)\()"),
         {"game/core/EventManager.h"},
         "uses the bus without the event's payload type"},
        // Only the trace reads payloads of any event.
        {std::regex(R"(void \w+\(const Payload&)"),
         {"game/core/EventManager.h", "game/core/Listener.h", "game/core/Tracer.h", "game/core/Tracer.cpp"},
         "has a handler that takes any payload"},
    };
    for (const test::Source& src : test::GameSources()) {
        for (const Rule& r : rules) {
            if (std::find(r.homes.begin(), r.homes.end(), src.path) != r.homes.end()) continue;
            EXPECT_FALSE(std::regex_search(src.text, r.pattern)) << src.path << " " << r.what;
        }
    }
}

// The arguments of the call whose "(" is at `open`, split at its top-level commas.
std::vector<std::string> CallArguments(const std::string& text, size_t open) {
    std::vector<std::string> args(1);
    int depth = 0;
    bool quoted = false;
    for (size_t i = open + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '\\')
                args.back() += text[i++];
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '(' || c == '{' || c == '[') {
            ++depth;
        } else if (c == ')' || c == '}' || c == ']') {
            if (depth-- == 0) break;
        } else if (c == ',' && depth == 0) {
            args.emplace_back();
            continue;
        }
        if (!(args.back().empty() && std::isspace(static_cast<unsigned char>(c)))) args.back() += c;
    }
    return args;
}

// Messages, animator parameters and states: declared once, each its own value, and never named by
// a string where a clip, an animator or a behaviour takes one.
TEST_F(NamesTest, AnimationNamesAreTheirOwnValuesAndTheGameUsesNoOthers) {
    const std::string header = test::ReadAll(std::string(SUSHI_SOURCE_DIR) + "/game/core/AnimatorNames.h");
    const std::regex decl(R"re(inline constexpr char (\w+)\[\] = "([^"]*)";)re");
    size_t declared = 0;
    for (auto it = std::sregex_iterator(header.begin(), header.end(), decl); it != std::sregex_iterator();
         ++it) {
        ++declared;
        EXPECT_EQ((*it)[1], (*it)[2]);
    }
    EXPECT_GE(declared, 60u) << "the names could not be read";

    // Call and the positions of its arguments that are a name.
    const std::pair<std::regex, std::vector<size_t>> calls[] = {
        {std::regex(R"(\bOnMessage\()"), {0}},
        {std::regex(R"(\bAddEvent\()"), {1}},
        {std::regex(
             R"(\b(SetBool|GetBool|SetTrigger|ResetTrigger|IsTriggerSet|AddBool|AddTrigger|WhenTrigger|WhenBool|WhenGreater|WhenLess)\()"),
         {0}},
        {std::regex(R"((->|\.)(AddState|SetDefaultState|AddAnyStateTransition|IsInState|Play)\()"), {0}},
        {std::regex(R"(\bAddTransition\()"), {0, 1}},
    };
    for (const test::Source& src : test::GameSources()) {
        for (const auto& [call, positions] : calls) {
            for (auto it = std::sregex_iterator(src.text.begin(), src.text.end(), call);
                 it != std::sregex_iterator(); ++it) {
                const size_t open = static_cast<size_t>(it->position() + it->length() - 1);
                const std::vector<std::string> args = CallArguments(src.text, open);
                for (size_t p : positions) {
                    if (p >= args.size()) continue;
                    EXPECT_FALSE(args[p].starts_with("\"")) << src.path << ": " << it->str() << args[p];
                }
            }
        }
    }
}

}  // namespace
