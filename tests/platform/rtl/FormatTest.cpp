/*
 * Checks the text formatter and the fixed-point money type, which share the rule that ties round
 * away from zero on the decimal value. Format takes a pattern and a list of typed arguments and
 * raises a conversion error when they do not match. Currency holds an integer count of 0.0001
 * units, built from a raw count, whole units or a double, and values it cannot hold raise errors
 * instead of wrapping.
 */
#include <gtest/gtest.h>
#include <limits>

#include "rtl/Format.h"
#include "rtl/SysUtils.h"

using rtl::Currency;
using rtl::Format;

TEST(Format, Directives) {
    struct Case {
        // The double 2.675 lies slightly below its decimal form, yet must give "2.68". A result
        // that rounds to zero loses its sign, so -0.001 gives "0.00". Precision on %s counts
        // characters rather than bytes, and "%1:s" picks an argument by its index from zero.
        std::string got, want;
    } cases[] = {
        {Format("%s服务不存在或尚未注册！", {"X"}), "X服务不存在或尚未注册！"},
        {Format("%s|%s", {std::string("a"), rtl::WideString(u"宽")}), "a|宽"},
        {Format("%d/%d", {42, -7}), "42/-7"},
        {Format("%.3d", {7}), "007"},
        {Format("%5d|%-5d|", {12, 12}), "   12|12   |"},
        {Format("%f", {1.5}), "1.50"},
        {Format("%.2f", {2.675}), "2.68"},
        {Format("%.2f", {12.345}), "12.35"},
        {Format("%.2f", {0.125}), "0.13"},
        {Format("%.2f", {-0.001}), "0.00"},
        {Format("%.0f", {2.5}), "3"},
        {Format("%.2f", {Currency::FromRaw(26750)}), "2.68"},
        {Format("%n", {1234567.891}), "1,234,567.89"},
        {Format("%.0n", {999.5}), "1,000"},
        {Format("%.8X", {255}), "000000FF"},
        {Format("%x", {255}), "ff"},
        {Format("100%%", {}), "100%"},
        {Format("%1:s %0:s", {"a", "b"}), "b a"},
        {Format("%.2s", {"中文字"}), "中文"},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(Format, MismatchRaisesConvertError) {
    EXPECT_THROW(Format("%d", {"text"}), rtl::EConvertError);
    EXPECT_THROW(Format("%s", {1}), rtl::EConvertError);
    // Arguments are not converted between kinds: an integer is refused by %f just as it is by %s.
    EXPECT_THROW(Format("%f", {1}), rtl::EConvertError);
    EXPECT_THROW(Format("%s %s", {"only one"}), rtl::EConvertError);
    EXPECT_THROW(Format("%", {}), rtl::EConvertError);
}

TEST(Money, TiesRoundHalfAwayFromZeroOnTheDecimalValue) {
    // For 1e-5 the amount is 0.1 of a unit and becomes 0, while 999.995 carries through all digits
    // to 1000.00.
    struct Case {
        double value;
        int decimals;
        const char* want;
    } cases[] = {
        {0.125, 2, "0.13"},    {2.675, 2, "2.68"},  {12.345, 2, "12.35"},    {-0.125, 2, "-0.13"},
        {0.0001, 4, "0.0001"}, {1e-5, 4, "0.0000"}, {999.995, 2, "1000.00"}, {100, 2, "100.00"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(rtl::FormatDecimal(c.value, c.decimals), c.want) << c.value;
        // Going through Currency must give the same text as formatting the double directly, so the
        // two routes cannot disagree on a printed amount.
        EXPECT_EQ(rtl::FormatMoney(Currency::FromDouble(c.value), c.decimals), c.want) << c.value;
    }
}

TEST(Money, FromTheInteger) {
    EXPECT_EQ(rtl::FormatMoney(Currency::FromRaw(12345000)), "1234.50");
    // The shortest general text of an amount.
    struct {
        int64_t raw;
        const char* want;
    } shortest[] = {{12345000, "1234.5"}, {8600000, "860"}, {12900, "1.29"}, {0, "0"},
                    {1, "0.0001"},        {-10000, "-1"},   {-1, "-0.0001"}, {1000000, "100"}};
    for (const auto& c : shortest)
        EXPECT_EQ(rtl::CurrToStr(Currency::FromRaw(c.raw)), c.want) << c.raw;
    EXPECT_EQ(rtl::FormatMoney(Currency::FromRaw(-5000)), "-0.50");
    EXPECT_EQ(rtl::FormatMoney(Currency::FromRaw(12345678900), 2, true), "1,234,567.89");
    // INT64_MIN has no positive counterpart in 64 bits, so taking its absolute value before
    // printing would overflow.
    EXPECT_EQ(rtl::FormatMoney(Currency::FromRaw(INT64_MIN), 4), "-922337203685477.5808");
    // 1234.56785 is 12345678.5 units, a tie that goes up to 12345679; -0.00005 is -0.5 units and
    // goes to -1.
    EXPECT_EQ(Currency::FromDouble(1234.56785).Raw(), 12345679);
    EXPECT_EQ(Currency::FromDouble(-0.00005).Raw(), -1);
    EXPECT_EQ((Currency::FromInt(3) - Currency::FromRaw(1)).Raw(), 29999);
}

TEST(Money, ValuesThatAreNoAmountRaiseInsteadOfWrapping) {
    const double inf = std::numeric_limits<double>::infinity();
    // Doubles of this size are 0.125 apart, so 922337203685477.6 is stored as .625, just above the
    // maximum of .5807.
    for (double d : {inf, -inf, 1e15, -1e15, 1e300, 922337203685477.6, -922337203685477.6})
        EXPECT_THROW(Currency::FromDouble(d), rtl::ERangeError) << d;
    // NaN raises the conversion error, not the range error, so a handler for one does not catch it
    // as the other.
    EXPECT_THROW(Currency::FromDouble(std::numeric_limits<double>::quiet_NaN()), rtl::EConvertError);
    // Starts one unit beyond either end, then uses values whose multiplication by the scale would
    // overflow 64 bits.
    for (int64_t units :
         {Currency::kMaxUnits + 1, -Currency::kMaxUnits - 1, int64_t{10000000000000000}, INT64_MIN})
        EXPECT_THROW(Currency::FromInt(units), rtl::ERangeError) << units;
    // The ends of the range still convert.
    EXPECT_EQ(Currency::FromInt(Currency::kMaxUnits).Raw(), Currency::kMaxUnits * Currency::kScale);
    EXPECT_EQ(rtl::FormatMoney(Currency::FromDouble(922337203685477.0), 2), "922337203685477.00");
    EXPECT_EQ(rtl::FormatMoney(Currency::FromDouble(-9999999999.99), 2), "-9999999999.99");
}
