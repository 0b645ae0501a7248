#include <gtest/gtest.h>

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
        {s::kLanguage.name(), K::String, "language"},      {s::kVibration.name(), K::Int, "vibration"},
        {s::kVolumeSFX.name(), K::Float, "volumeSFX"},     {s::kVolumeOST.name(), K::Float, "volumeOST"},
        {s::kTutorialDone.name(), K::Int, "tutorialDone"}, {s::kIsFirstTime.name(), K::Int, "IsFirstTime"},
        {s::kSavedGame.name(), K::String, "SavedGame"},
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

// A name the catalogues do not hold can only come from a string; the game makes none.
TEST_F(NamesTest, TheGameNamesTemplatesAndSettingsOnlyThroughTheirCatalogues) {
    struct Rule {
        std::regex pattern;
        const char* home;  // the one file allowed to
        const char* what;
    };
    const Rule rules[] = {
        {std::regex(R"(TemplateKey\s*[{(])"), "game/core/Templates.h", "makes a template key of its own"},
        {std::regex(R"(PlayerPrefs::(Get\w*|Set\w*|HasKey|DeleteKey|DeclareKind)\()"), "game/core/Settings.h",
         "reaches the settings store by a key of its own"},
        {std::regex(R"(SettingKey<[^>]*>\s*\w*\s*[{(])"), "game/core/Settings.h",
         "makes a settings key of its own"},
    };
    for (const test::Source& src : test::GameSources())
        for (const Rule& r : rules) {
            if (src.path == r.home) continue;
            EXPECT_FALSE(std::regex_search(src.text, r.pattern)) << src.path << " " << r.what;
        }
}

}  // namespace
