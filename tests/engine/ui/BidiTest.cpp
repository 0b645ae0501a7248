#include <gtest/gtest.h>

#include "engine/ui/Bidi.h"

namespace {

TEST(VisualLine, RightToLeftRunsTurnRoundAndArabicLettersJoin) {
    struct Case {
        const char* logical;
        const char* visual;
    };
    const Case cases[] = {
        {"Kenji", "Kenji"},
        {"Лука 7", "Лука 7"},
        // Hebrew reads from the right: drawn left to right, its letters come reversed.
        {"שרה", "הרש"},
        {"שרה כהן", "ןהכ הרש"},
        // Numbers inside keep their order; a Latin word inside a right-to-left name too.
        {"שרה 42", "42 הרש"},
        {"Bob שרה", "Bob הרש"},
        {"שרה Bob", "Bob הרש"},
        // Arabic: ع initial, ل medial, ي final; then reversed for drawing.
        {"علي", "\uFEF2\uFEE0\uFECB"},
        // Lam and alef become one ligature; ا after it does not join on.
        {"لا", "\uFEFB"},
        {"سلام", "\uFEE1\uFEFC\uFEB3"},
        // A letter that joins only backwards ends the word's joining.
        {"دب", "\uFE8F\uFEA9"},
    };
    for (const Case& c : cases) EXPECT_EQ(eng::VisualLine(c.logical), c.visual) << c.logical;
    EXPECT_EQ(eng::VisualLine("\xC3 שרה"), "\xC3 שרה");  // not UTF-8: left alone
}

}  // namespace
