/*
 * Checks how TextTable turns XML into texts looked up by id and language. ParseText takes the
 * element name that marks an entry, and Get returns the text or, when there is none, the id
 * itself. Small inline documents cover the parsing rules, then the language setting and the
 * language cycle are tested, and finally the game's asset files are loaded and searched for every
 * listed id.
 */
#include <gtest/gtest.h>

#include "engine/assets/Assets.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/persistence/TextTable.h"

using game::TextTable;

namespace {

struct ParseCase {
    const char* name;
    const char* xml;
    const char* id;
    const char* lang;
    // Where this equals the id "a", the lookup is expected to find nothing and fall back to the
    // id.
    const char* expected;
};

class TextTableParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TextTableParse, ReadsTheFirstChildNodeVerbatim) {
    const ParseCase& c = GetParam();
    TextTable t;
    ASSERT_TRUE(t.ParseText(c.xml, "UI_ID", "test"));
    EXPECT_EQ(t.Get(c.id, c.lang), c.expected);
}

// An entry's text is its language node's first child and nothing after it: Hot <b>tea</b> now
// gives "Hot " with the trailing space. In EntitiesResolved, &#233; becomes the two UTF-8 bytes C3
// A9, while &eacute; is not predefined in XML and stays as written. A text present just in pt is
// not used for en, so the id comes back.
INSTANTIATE_TEST_SUITE_P(
    Rules, TextTableParse,
    ::testing::Values(
        ParseCase{"Plain", R"(<r><UI_ID id="a"><x id="en">Tea!</x></UI_ID></r>)", "a", "en", "Tea!"},
        ParseCase{"NestedBelowGroups", R"(<r><g><h><UI_ID id="a"><x id="it">Tè</x></UI_ID></h></g></r>)", "a",
                  "it", "Tè"},
        ParseCase{"LanguageNamesAreFree", R"(<r><UI_ID id="a"><whatever id="de">Tee</whatever></UI_ID></r>)",
                  "a", "de", "Tee"},
        ParseCase{"OnlyTheFirstChildNode",
                  R"(<r><UI_ID id="a"><x id="en">Hot <b>tea</b> now</x></UI_ID></r>)", "a", "en", "Hot "},
        ParseCase{"WhiteSpaceKept", "<r><UI_ID id=\"a\"><x id=\"en\">\n    indented </x></UI_ID></r>", "a",
                  "en", "\n    indented "},
        ParseCase{"EntitiesResolved",
                  R"(<r><UI_ID id="a"><x id="fr">Th&#233; &amp; caf&eacute;</x></UI_ID></r>)", "a", "fr",
                  "Th\xC3\xA9 & caf&eacute;"},
        ParseCase{"CharacterReferences", R"(<r><UI_ID id="a"><x id="jp">お茶&#10;どうぞ</x></UI_ID></r>)",
                  "a", "jp", "お茶\nどうぞ"},
        ParseCase{"CdataFirst", R"(<r><UI_ID id="a"><x id="en"><![CDATA[<tap> & go]]></x></UI_ID></r>)", "a",
                  "en", "<tap> & go"},
        ParseCase{"NamesAreCaseSensitive", R"(<r><ui_id id="a"><x id="en">no</x></ui_id></r>)", "a", "en",
                  "a"},
        ParseCase{"TheRootIsNeverAnEntry", R"(<UI_ID id="a"><x id="en">root</x></UI_ID>)", "a", "en", "a"},
        ParseCase{"ExtraLanguagesLoadButAreNotShown", R"(<r><UI_ID id="a"><x id="pt">chá</x></UI_ID></r>)",
                  "a", "en", "a"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextTable, UnknownEntitiesStayAsWritten) {
    // pugixml leaves an undeclared entity as it is instead of failing the file.
    TextTable t;
    EXPECT_TRUE(t.ParseText(R"(<r><UI_ID id="a"><x id="en">&nbsp;</x></UI_ID></r>)", "UI_ID", "test"));
}

TEST(TextTable, ADamagedFileShowsTheIds) {
    TextTable t;
    EXPECT_FALSE(t.ParseText("<r><UI_ID id=\"a\"><x id=\"en\">broken", "UI_ID", "test"));
    EXPECT_EQ(t.Get("gp_drink", "en"), "gp_drink");
}

TEST(TextTable, LookUpFollowsTheLanguageSettingWithoutReload) {
    // There is no fixture in this file, so the test closes the store itself, before and after, to
    // keep its language setting away from other tests.
    eng::PlayerPrefs::Close();
    TextTable t;
    ASSERT_TRUE(t.ParseText(
        R"(<r><UI_ID id="gp_drink"><x id="it">Bevi!</x><x id="es">¡Bebe!</x></UI_ID></r>)", "UI_ID", "test"));
    eng::PlayerPrefs::SetString("language", "it");
    EXPECT_EQ(t.Get("gp_drink"), "Bevi!");
    // The table is not parsed again, so the new answer shows that Get without a language reads the
    // setting at each call.
    eng::PlayerPrefs::SetString("language", "es");
    EXPECT_EQ(t.Get("gp_drink"), "¡Bebe!");
    eng::PlayerPrefs::Close();
}

// After jp the cycle wraps round to de, and a code outside it, such as pt, also leads to de.
TEST(TextTable, TheLanguageCycle) {
    EXPECT_EQ(TextTable::NextLanguage("de"), "en");
    EXPECT_EQ(TextTable::NextLanguage("es"), "jp");
    EXPECT_EQ(TextTable::NextLanguage("jp"), "de");
    EXPECT_EQ(TextTable::NextLanguage("pt"), "de");
}

// The game's own assets carry every listed id in all six languages.
TEST(TextTable, TheShippedAssetsAreComplete) {
    // SUSHI_SOURCE_DIR has to be a string literal macro, since it is joined to "/assets" at
    // compile time.
    eng::Assets::SetRoots({SUSHI_SOURCE_DIR "/assets"});
    const struct {
        const char* key;
        const char* entry;
        std::vector<const char*> ids;
    } assets[] = {
        {"Text/UI_Text",
         "UI_ID",
         {"tit_op_sfx", "tit_op_stats", "tit_op_music", "tit_op_language", "tit_op_vibration", "go_continue",
          "gp_drink"}},
        {"Text/DialoguesChef",
         "DIALOGUE_ID",
         {"tut_wel_0",        "tut_wel_1",        "tut_tap_0",          "tut_swipe_was_0",
          "tut_swipe_was_1",  "tut_swipe_fugu_0", "tut_swipe_fugu_1",   "tut_swipe_fugu_2",
          "tut_swipe_fugu_3", "tut_piattone_0",   "tut_piattone_1",     "tut_te_0",
          "tut_te_1",         "tut_te_2",         "tut_sushi_nastro_0", "tut_sushi_nastro_1",
          "tut_paffe_0",      "tut_paffe_1",      "tut_paffe_2",        "tut_end_0"}},
    };
    for (const auto& a : assets) {
        TextTable t;
        // Stops at a file that fails to load; otherwise each id in each language would add a
        // failure of its own.
        ASSERT_TRUE(t.ParseDialogues(a.key, a.entry)) << a.key;
        for (const char* id : a.ids)
            for (const char* lang : TextTable::kLanguages)
                EXPECT_TRUE(t.Has(id, lang)) << a.key << " " << id << " " << lang;
    }
}

}  // namespace
