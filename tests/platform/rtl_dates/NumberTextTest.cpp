/*
 * Pins how numbers become text and how text becomes numbers: pattern formatting of doubles and of
 * Currency, the general form without a pattern, and the reading of floats, amounts and integers.
 * The tests mostly run a table of cases through one function and print the input on failure, so a
 * broken row names itself. The fixture installs the Chinese settings before each test, and a test
 * that wants a decimal comma passes the DayFirst settings to the call. Currency cases are raw
 * integers that count ten-thousandths, so 26750 stands for 2.675.
 */
#include "RtlFixture.h"

#include <cmath>
#include <limits>

#include "rtl/FloatFormat.h"
#include "rtl/SysUtils.h"

using namespace rtl;

TEST_F(RtlTest, TiesRoundAsDecided) {
    // Patterns round half away from zero on the decimal value; integers half to even.
    struct Case {
        double value;
        // A value that rounds to zero loses its minus sign, so -0.001 is expected as "0.00".
        const char* twoDecimals;
        int64_t rounded;
    } cases[] = {
        {0.125, "0.13", 0},  {2.675, "2.68", 3},  {12.345, "12.35", 12}, {12.5, "12.50", 12},
        {13.5, "13.50", 14}, {-2.5, "-2.50", -2}, {-0.125, "-0.13", 0},  {0.5, "0.50", 0},
        {1.5, "1.50", 2},    {-1.5, "-1.50", -2}, {2.4999, "2.50", 2},   {-0.001, "0.00", 0},
    };
    for (auto& c : cases) {
        EXPECT_EQ(FormatFloat("#0.00", c.value), c.twoDecimals) << c.value;
        EXPECT_EQ(Round(c.value), c.rounded) << c.value;
    }
    EXPECT_EQ(FormatFloat("0", 12.5), "13");
    EXPECT_EQ(FormatFloat("0", 13.5), "14");
    // NaN and 1e19 have no int64_t value, so Round must throw instead of returning some number.
    // The range ends near 9.22e18, so -9.2e18 still fits and comes back exactly.
    EXPECT_THROW(Round(std::nan("")), ERangeError);
    EXPECT_THROW(Round(1e19), ERangeError);
    EXPECT_EQ(Round(-9.2e18), -9200000000000000000);
}

// The digits of the text decide, with no detour through double: 2.5000000000000001 would become
// exactly 2.5 there and round to 2, but 3 is wanted. An exponent is applied before rounding, so
// 15E-1 is the tie 1.5 and goes to the even 2.
TEST_F(RtlTest, IntegerTextRoundsHalfToEvenOnItsDecimalValue) {
    struct Case {
        const char* text;
        int64_t want;
    } cases[] = {
        {"12.5", 12},
        {"13.5", 14},
        {"-2.5", -2},
        {"2.5000000000000001", 3},
        {"2.4999999999999999", 2},
        {" 7 ", 7},
        {"1e3", 1000},
        {"15E-1", 2},
        {"0.5", 0},
        {"-0.5", 0},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"0.0000", 0},
    };
    for (auto& c : cases)
        EXPECT_EQ(StrToInt64Round(c.text), c.want) << c.text;
    // Well-formed numbers outside int64_t raise a different error from malformed text, so a caller
    // can tell the two apart. The first and last are one step past either end.
    for (const char* text : {"9223372036854775808", "1e30", "-9223372036854775809"})
        EXPECT_THROW(StrToInt64Round(text), ERangeError) << text;
    for (const char* text : {"", "abc", "1,5", "1.2.3", "--1", "1e"})
        EXPECT_THROW(StrToInt64Round(text), EConvertError) << text;
}

// Semicolons part the sections for positive, negative and zero values. The zero section is picked
// after rounding, so 0.001 prints "zero". A negative value with its own section gets no automatic
// minus, as in "(1.50)", but with a single section the minus goes before everything, as in
// "-MIN=7.00".
TEST_F(RtlTest, FormatFloatPatterns) {
    struct Case {
        // A 0 forces a digit and a # shows one only if needed, so 12 under "0000" is "0012" and
        // 0.5 under "#.##" is ".5". Whole digits are not cut when the pattern is shorter: "00"
        // shows 12345 in full. Quoted characters are literal, so the quoted 0.00 followed by a
        // bare 0 turns 5 into "0.005".
        const char* pattern;
        double value;
        const char* want;
    } cases[] = {
        {"#0.00", 1234.5, "1234.50"},
        {"#0.00", 0, "0.00"},
        {"0.00", 0.5, "0.50"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0.00", -1234.5, "-1,234.50"},
        {"#,##0.00", 999.995, "1,000.00"},
        {",0.00", 12345, "12,345.00"},
        {"#,##0", 999.5, "1,000"},
        {"0.00;-0.00", -3, "-3.00"},
        {"0.00;-0.00", 3.5, "3.50"},
        {"MAX=0.00;MAX=-0.00", -7, "MAX=-7.00"},
        {"MAX=0.00;MAX=-0.00", 0, "MAX=0.00"},
        {"MIN=0.00", -7, "-MIN=7.00"},
        {"￥,0.00;-￥,0.00", -1234.5, "-￥1,234.50"},
        {"0.00;(0.00);'zero'", 0.001, "zero"},
        {"0.00;(0.00);'zero'", -1.5, "(1.50)"},
        {"0.00;;zero", -1.5, "-1.50"}, // an empty section falls back to the first
        {"#.##", 0, ""},
        {"#.##", 0.5, ".5"},
        {"0.##", 1, "1"},
        {"0.0#", 1.25, "1.25"},
        {"0000", 12, "0012"},
        {"00", 12345, "12345"},
        {".00", 12.5, "12.50"},
        {"0 元", 8, "8 元"},
        {"'#'0", 5, "#5"},
        {"\"0.00\"0", 5, "0.005"},
        {"0.000000", 2.675, "2.675000"},
    };
    for (auto& c : cases)
        EXPECT_EQ(FormatFloat(c.pattern, c.value), c.want) << c.pattern << " " << c.value;

    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, TFormatSettings::DayFirst()), "1.234,50");
    EXPECT_EQ(FormatFloat("0.00", std::nan("")), "NAN");
    EXPECT_EQ(FormatFloat("0.00", -std::numeric_limits<double>::infinity()), "-INF");
    // Exponent patterns are refused with an error.
    EXPECT_THROW(FormatFloat("0.00E+00", 1), EConvertError);
    EXPECT_EQ(FormatFloat("", 12.5), "12.5");
    EXPECT_EQ(FormatCurr("", Currency::FromRaw(-125000)), "-12.5");
    EXPECT_EQ(FormatCurr("", Currency::FromRaw(120000)), "12");
    EXPECT_EQ(FormatCurr("", Currency::FromRaw(15), TFormatSettings::DayFirst()), "0,0015");
}

// Rounding is done on the raw integer: -1250 is -0.125 and gives "-0.13", while -49 is -0.0049 and
// gives "0.00" without a sign. INT64_MIN is there because its magnitude does not fit int64_t, so
// simply negating it would overflow.
TEST_F(RtlTest, FormatCurrWorksFromTheInteger) {
    struct Case {
        const char* pattern;
        int64_t raw;
        const char* want;
    } cases[] = {
        {"#0.00", 26750, "2.68"},
        {"#0.00", 123450, "12.35"},
        {"#0.00", -1250, "-0.13"},
        {"#0.00", -49, "0.00"},
        {"#,##0.00", 92233720368547758, "9,223,372,036,854.78"},
        {"0.000000", 15000, "1.500000"},
        {"0", INT64_MIN, "-922337203685478"},
    };
    for (auto& c : cases)
        EXPECT_EQ(FormatCurr(c.pattern, Currency::FromRaw(c.raw)), c.want) << c.raw;
}

TEST_F(RtlTest, ReadingNumbers) {
    struct Case {
        const char* text;
        double want;
    } cases[] = {{"1.5", 1.5}, {" -2.25 ", -2.25}, {"+3", 3},  {"1e3", 1000}, {"1.5E-2", 0.015},
                 {".5", 0.5},  {"5.", 5},          {"007", 7}, {"1e-400", 0}};
    for (auto& c : cases) {
        // Starting at -1 proves that the call wrote the result, which matters for 1e-400: it
        // underflows to an accepted 0, whereas 1e400 below is refused.
        double v = -1;
        EXPECT_TRUE(TryStrToFloat(c.text, v)) << c.text;
        EXPECT_EQ(v, c.want) << c.text;
    }
    for (const char* text :
         {"", " ", ".", "abc", "1,5", "1.2.3", "1 2", "e5", "1e", "0x10", "1e400", "inf", "nan"}) {
        double v = 0;
        EXPECT_FALSE(TryStrToFloat(text, v)) << text;
    }
    double v = 0;
    // The text refused above is valid once the settings make the comma the decimal mark.
    EXPECT_TRUE(TryStrToFloat("1,5", v, TFormatSettings::DayFirst()));
    EXPECT_EQ(v, 1.5);
    try {
        StrToFloat("12a");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'12a' is not a valid floating point value");
    }
    EXPECT_EQ(StrToFloatDef("x", 4.5), 4.5);
}

// Amounts are parsed to the last raw unit. 922337203685477.5807 has 19 digits, more than a double
// can hold, so a parser that went through one would miss INT64_MAX.
TEST_F(RtlTest, ReadingAmountsIsExact) {
    struct Case {
        const char* text;
        int64_t raw;
    } cases[] = {
        {"2.675", 26750},
        {"0.1", 1000},
        {"-12.34", -123400},
        {"2.67505", 26751}, // half away from zero at the fourth decimal
        {"-2.67505", -26751},
        {"2.67504999", 26750},
        {"1e2", 1000000},
        {"922337203685477.5807", INT64_MAX},
        {"-922337203685477.5808", INT64_MIN},
        {"0", 0},
    };
    for (auto& c : cases)
        EXPECT_EQ(StrToCurr(c.text).Raw(), c.raw) << c.text;
    Currency cur;
    // The first text is one raw unit too large. Grouping commas and currency signs are refused,
    // not skipped.
    for (const char* text : {"922337203685477.5808", "1e20", "", "1,000.00", "￥5"})
        EXPECT_FALSE(TryStrToCurr(text, cur)) << text;
    EXPECT_THROW(StrToCurr("x"), EConvertError);
    EXPECT_EQ(StrToCurrDef("x", Currency::FromInt(3)), Currency::FromInt(3));
}

// Large and small values switch to an exponent: 123456789012345 with its 15 digits stays plain and
// 1e15 with 16 becomes "1E15", while 0.0001 stays plain and 1.5e-7 does not. Negative zero prints
// without its sign.
TEST_F(RtlTest, FloatToStrGeneralForm) {
    struct Case {
        double value;
        const char* want;
    } cases[] = {
        {0.1, "0.1"},
        {2.675, "2.675"},
        {-1.5, "-1.5"},
        {1e20, "1E20"},
        {1.5e-7, "1.5E-7"},
        {0.0001, "0.0001"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {-0.0, "0"},
        {100, "100"},
    };
    for (auto& c : cases)
        EXPECT_EQ(FloatToStr(c.value), c.want) << c.want;
    EXPECT_EQ(FloatToStr(1.5, TFormatSettings::DayFirst()), "1,5");
}
