/*
 * Pins the string helpers on UTF-8 text: trimming, case folding and comparison, replacement, and
 * the reading of integers. The tests call free functions on literals and need no fixture, since
 * they share no state.
 */
#include <gtest/gtest.h>

#include "rtl/StrUtils.h"
#include "rtl/SysUtils.h"

using namespace rtl;

TEST(StrUtils, TrimAndCase) {
    EXPECT_EQ(Trim(" \t 2024年 \r\n"), "2024年");
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a "), "  a");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(UpperCase("abc é"), "ABC é") << "plain case routines touch ASCII only";
    EXPECT_EQ(AnsiUpperCase("abc é ｑ я"), "ABC É Ｑ Я");
    EXPECT_EQ(AnsiLowerCase("ABC É Ｑ Я"), "abc é ｑ я");
    EXPECT_TRUE(SameText("%q", "%Q"));
    EXPECT_FALSE(SameText("é", "É"));
    EXPECT_TRUE(AnsiSameText("é中", "É中"));
    // Case is folded before ordering, so c against D decides here. Comparing raw bytes would put
    // the lower case a after A and turn the result round.
    EXPECT_LT(CompareText("abc", "ABD"), 0);
    EXPECT_EQ(CompareText("abc", "ABC"), 0);
    // Folding keeps byte lengths, which callers rely on to map positions back.
    for (const char* text : {"aÿıĸſ ЀѐΣσς ｑＱ 中", "ŉŸ"})
        EXPECT_EQ(AnsiUpperCase(text).size(), std::string(text).size()) << text;
}

// Without rfReplaceAll only the first match changes. With rfIgnoreCase the search folds case but
// the text between matches keeps its own, so "ÉTÉ" becomes "eTe" with its capital T.
TEST(StrUtils, StringReplace) {
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        TReplaceFlags flags;
        const char* want;
    } cases[] = {
        {"2024年1月5日", "年", "-", rfReplaceAll, "2024-1月5日"},
        {"a.b.c", ".", "-", rfNone, "a-b.c"},
        {"a.b.c", ".", "-", rfReplaceAll, "a-b-c"},
        {"x=%q and %Q", "%q", "'%s'", rfReplaceAll | rfIgnoreCase, "x='%s' and '%s'"},
        {"x=%q and %Q", "%q", "'%s'", rfReplaceAll, "x='%s' and %Q"},
        {"aaa", "a", "aa", rfReplaceAll, "aaaaaa"}, // replaced text is not scanned again
        {"ÉTÉ été", "é", "e", rfReplaceAll | rfIgnoreCase, "eTe ete"},
        {"O'Neil", "'", "''", rfReplaceAll, "O''Neil"},
        {"abc", "", "x", rfReplaceAll, "abc"},
    };
    for (auto& c : cases)
        EXPECT_EQ(StringReplace(c.text, c.from, c.to, c.flags), c.want) << c.text << " " << c.from;
}

// Hexadecimal text may fill all 32 bits, so $FFFFFFFF wraps to -1, whereas the decimal 2147483648
// is out of range.
TEST(StrUtils, Integers) {
    struct Case {
        const char* text;
        bool ok;
        int32_t want;
    } cases[] = {
        {"42", true, 42},
        {" -7 ", true, -7},
        {"+3", true, 3},
        {"$FF", true, 255},
        {"0x10", true, 16},
        {"$FFFFFFFF", true, -1},
        {"2147483647", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"", false, 0},
        {"1.0", false, 0},
        {"12a", false, 0},
        {"-", false, 0},
        {"$", false, 0},
    };
    for (auto& c : cases) {
        int32_t v = 99;
        EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
        // The value is compared only after success; what a failed call leaves in v is not pinned
        // here.
        if (c.ok) {
            EXPECT_EQ(v, c.want) << c.text;
        }
    }
    int64_t big = 0;
    // The magnitude of this number is one above INT64_MAX, so a parser that reads the digits first
    // and negates afterwards needs care here.
    EXPECT_TRUE(TryStrToInt64("-9223372036854775808", big));
    EXPECT_EQ(big, INT64_MIN);
    EXPECT_FALSE(TryStrToInt64("9223372036854775808", big));
    EXPECT_EQ(StrToIntDef("x", 5), 5);
    EXPECT_EQ(IntToStr(-12), "-12");
    try {
        StrToInt("1x");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'1x' is not a valid integer value");
    }
}
