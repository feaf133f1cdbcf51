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

TEST(HostFuncs, NewIdFollowsATestSeedAndIsUniqueOtherwise) {
    auto f = Funcs();
    f->SetIdSeed(0x5EED);
    EXPECT_EQ(f->NewID(), u"0000000000005EED0000000000000001");
    EXPECT_EQ(f->NewID(), u"0000000000005EED0000000000000002");
    EXPECT_EQ(host::THostFuncs::DeterministicID(0x5EED, 3), f->NewID());
    f->SetIdSeed(0x5EED);
    EXPECT_EQ(f->NewID(), u"0000000000005EED0000000000000001") << "a new seed starts again";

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
    rtl::SetClock(nullptr);
    EXPECT_EQ(stamp, u"20240601090807065");
}
