#include <gtest/gtest.h>

#include <string>

#include "engine/ui/LineBreak.h"

namespace {

// One unit a character, whatever the script: the break points are what is tested.
float Monospace(std::string_view s) {
    float n = 0.0f;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) n += 1.0f;
    return n;
}

struct Case {
    const char* text;
    float width;
    const char* lines;
    bool wordSplit;
};

class LineBreakTest : public ::testing::TestWithParam<Case> {};

TEST_P(LineBreakTest, BreaksWhereAReaderExpects) {
    const Case& c = GetParam();
    bool split = true;
    EXPECT_EQ(eng::BreakLines(c.text, c.width, Monospace, &split), c.lines) << c.text;
    EXPECT_EQ(split, c.wordSplit) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineBreakTest,
    ::testing::Values(
        // Fits: untouched, newlines kept.
        Case{"Itadakimasu!", 20, "Itadakimasu!", false}, Case{"いただき\nます", 20, "いただき\nます", false},
        // Between words, the spaces dropped at the break.
        Case{"Take a seat, dear guest!", 12, "Take a seat,\ndear guest!", false},
        Case{"Chef's choice,   please", 15, "Chef's choice,\nplease", false},
        // A French no-break space keeps the mark with its word.
        Case{"Installez-vous\xC2\xA0!", 15, "Installez-\nvous\xC2\xA0!", false},
        // A word wider than the box is cut where the box ends, and said so.
        Case{"Hungerleiste", 8, "Hungerle\niste", true},
        // After a particle, not inside the word; never before the closing mark.
        Case{"お茶をどうぞ！", 6, "お茶を\nどうぞ！", false},
        // After a pause mark rather than anywhere else.
        Case{"へい、お待ち！最初のお皿です。", 9, "へい、お待ち！\n最初のお皿です。", false},
        // A small kana, the long vowel mark and a closing bracket never open a line; an opening
        // bracket never ends one.
        Case{"カウンターへどうぞ", 5, "カウンター\nへどうぞ", false},
        Case{"カウンターへ", 4, "カウン\nターへ", false}, Case{"ちょっとだけ", 4, "ちょっと\nだけ", false},
        Case{"「寿司」です", 3, "「寿\n司」で\nす", false},
        Case{"はい「寿司」", 4, "はい\n「寿司」", false}));

TEST(LineBreak, ClosingMarksAreKnown) {
    EXPECT_TRUE(eng::StartsWithClosingMark("！です"));
    EXPECT_TRUE(eng::StartsWithClosingMark("ょう"));
    EXPECT_TRUE(eng::StartsWithClosingMark("」"));
    EXPECT_FALSE(eng::StartsWithClosingMark("どうぞ"));
    EXPECT_FALSE(eng::StartsWithClosingMark("! yes"));
    EXPECT_FALSE(eng::StartsWithClosingMark(""));
}

}  // namespace
