// The host's utility functions: identifiers, rounding and date texts.
#include <gtest/gtest.h>

#include <set>

#include "HostFuncs.h"
#include "rtl/DateUtils.h"

namespace {

com::ComPtr<host::THostFuncs> Funcs() {
    return com::ComPtr<host::THostFuncs>(new host::THostFuncs());
}

} // namespace

// A seeded id is the seed as 16 hex digits followed by a counter of 16 hex digits that starts at
// 1, which makes 32 in all.
TEST(HostFuncs, NewIdFollowsATestSeedAndIsUniqueOtherwise) {
    auto f = Funcs();
    f->SetIdSeed(0x5EED);
    EXPECT_EQ(f->NewID(), u"0000000000005EED0000000000000001");
    EXPECT_EQ(f->NewID(), u"0000000000005EED0000000000000002");
    // DeterministicID computes the id for a given count directly, so 3 has to match the third
    // NewID after the seed was set.
    EXPECT_EQ(host::THostFuncs::DeterministicID(0x5EED, 3), f->NewID());
    f->SetIdSeed(0x5EED);
    EXPECT_EQ(f->NewID(), u"0000000000005EED0000000000000001") << "a new seed starts again";

    // Without a seed two objects take turns, 1000 ids each, and share one set: ids must not repeat
    // across objects either.
    f->SetIdSeed(std::nullopt);
    auto other = Funcs();
    std::set<WideString> seen;
    for (int i = 0; i < 2000; ++i) {
        WideString id = (i % 2 ? f : other)->NewID();
        ASSERT_EQ(id.size(), 32u);
        ASSERT_EQ(id.find_first_not_of(u"0123456789ABCDEF"), WideString::npos) << rtl::U8(id);
        ASSERT_TRUE(seen.insert(id).second) << "repeated " << rtl::U8(id);
    }
}

// The double written 2.675 is really a little below that value, so rounding its binary value would
// give 2.67; the decimal reading gives 2.68. Negative decimals round left of the point: 1250 to -2
// gives 1300, while 1234.5 gives 1200.
TEST(HostFuncs, RoundToRoundsTheDecimalValueHalfAwayFromZero) {
    auto f = Funcs();
    struct Case {
        double value;
        int32_t decimals;
        double want;
    } cases[] = {
        {2.675, 2, 2.68},  {0.125, 2, 0.13},  {12.345, 2, 12.35}, {1.005, 2, 1.01},     {-2.675, 2, -2.68},
        {1234.5, 0, 1235}, {1234.4, 0, 1234}, {0.0049, 2, 0},     {99.995, 2, 100},     {1234.5, -2, 1200},
        {1250, -2, 1300},  {7.0, 2, 7.0},     {1e-9, 4, 0},       {3.14159, 4, 3.1416},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f->RoundTo(c.value, c.decimals), c.want) << c.value << " to " << c.decimals;
    EXPECT_EQ(f->FormatFloatStr(2.675, 2), u"2.68");
    EXPECT_EQ(f->FormatFloatStr(1234.5, 2), u"1234.50");
}

// StrToDate drops a time of day, while StrToDateTime keeps it. Text that is empty, not a date, or
// out of range such as month 13 gives MinDateTime instead of an error.
TEST(HostFuncs, DatesAreReadTolerantlyAndUnreadableOnesAreNotSet) {
    auto f = Funcs();
    const rtl::TDateTime day = rtl::EncodeDate(2024, 1, 5);
    struct Case {
        const char16_t* text;
        rtl::TDateTime want;
    } cases[] = {{u"2024-01-05", day},    {u"20240105", day},         {u"2024.1.5", day},
                 {u"2024/01/05", day},    {u"2024年1月5日", day},     {u"2024-01-05 13:30:00", day},
                 {u"", rtl::MinDateTime}, {u"abc", rtl::MinDateTime}, {u"2024-13-40", rtl::MinDateTime}};
    for (const auto& c : cases)
        EXPECT_EQ(f->StrToDate(c.text), c.want) << rtl::U8(c.text);
    EXPECT_EQ(f->StrToDateTime(u"2024-01-05 13:30:00"), day + rtl::EncodeTime(13, 30, 0, 0));
    EXPECT_EQ(f->StrToDateTime(u"不是日期"), rtl::MinDateTime);
}

// A month without a day is accepted, and both mm and MM stand for the month. Text that cannot be
// read, like 五月, is handed back unchanged.
TEST(HostFuncs, MonthsAndDaysWrittenWithAFormat) {
    auto f = Funcs();
    struct Case {
        const char16_t *date, *format, *want;
    } cases[] = {
        {u"202405", u"yyyy年MM月", u"2024年05月"},
        {u"2024-05", u"yyyy年MM月", u"2024年05月"},
        {u"2024-05-31", u"yyyy年MM月", u"2024年05月"},
        {u"20240531", u"yyyy-mm-dd", u"2024-05-31"},
        {u"五月", u"yyyy年MM月", u"五月"},
        {u"", u"yyyy年MM月", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f->FormatDateStr(c.date, c.format), c.want) << rtl::U8(c.date);

    rtl::SetClock([] { return rtl::EncodeDate(2024, 6, 1) + rtl::EncodeTime(9, 8, 7, 65); });
    WideString stamp = f->GetTimeStamp();
    // The clock is global, so it is put back before anything is checked. The stamp has 17 digits,
    // with 65 milliseconds padded to 065.
    rtl::SetClock(nullptr);
    EXPECT_EQ(stamp, u"20240601090807065");
}

// Raw values are ten-thousandths of a yuan, so 10000 is one yuan and 100 is one fen. The amount is
// rounded to whole fen first. A run of zeros inside is read as a single 零: 1000500 is 100.05 and
// gives 壹佰元零伍分. 整 closes only amounts with neither jiao nor fen.
TEST(HostFuncs, MoneyToChineseWithZerosInsideWholeYuanJiaoAndFen) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "零元整"},
        {10000, "壹元整"},
        {100000, "壹拾元整"},
        {1000500, "壹佰元零伍分"},
        {10010000, "壹仟零壹元整"},
        {100100000, "壹万零壹拾元整"},
        {1000000000, "壹拾万元整"},
        {10000010000, "壹佰万零壹元整"},
        {12345000, "壹仟贰佰叁拾肆元伍角"},
        {5000, "伍角"},
        {500, "伍分"},
        {1000000000000, "壹亿元整"},
        {1000100000000, "壹亿零壹万元整"},
        {10101000, "壹仟零壹拾元壹角"},
        {123400, "壹拾贰元叁角肆分"},
        {-50000, "负伍元整"},
        {12345, "壹元贰角叁分"}, // 1.2345 rounds to 1.23
        {99995, "壹拾元整"},     // 9.9995 rounds up to 10.00
    };
    auto f = Funcs();
    for (const auto& [raw, text] : cases)
        EXPECT_EQ(rtl::U8(f->MoneyToChinese(rtl::Currency::FromRaw(raw))), text) << raw;
}
