/*
 * Checks calendar arithmetic on date values that count days, with the time of day as the fraction.
 * Encoding and decoding are tested as inverses, the Try forms report failure without touching
 * their output, and the plain forms throw. The last test reads the current time through a
 * replaceable clock supplied by the fixture, then restores the system one.
 */
#include "RtlFixture.h"

#include <cmath>
#include <tuple>
#include <vector>

#include "rtl/DateUtils.h"
#include "rtl/SysUtils.h"

using namespace rtl;

TEST(Calendar, EncodeAndDecodeDates) {
    struct Case {
        int y, m, d;
        // Day 0 is 1899-12-30, so 1900-01-01 is 2 and the day before zero is -1. Whole days are
        // exact in a double, which allows comparing with plain equality.
        double serial;
    } cases[] = {
        {1899, 12, 30, 0},  {1900, 1, 1, 2},        {2024, 1, 5, 45296},     {2000, 2, 29, 36585},
        {1899, 12, 29, -1}, {1, 1, 1, MinDateTime}, {9999, 12, 31, 2958465}, {2024, 12, 31, 45657},
    };
    for (auto& c : cases) {
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
        int y = 0, m = 0, d = 0;
        DecodeDate(c.serial, y, m, d);
        EXPECT_EQ(std::make_tuple(y, m, d), std::make_tuple(c.y, c.m, c.d)) << c.serial;
    }
}

TEST(Calendar, RejectsDaysThatDoNotExist) {
    // 1900 is divisible by 100 but not by 400, so it has no 29 February. Years outside 1 to 9999
    // are refused too.
    struct Case {
        int y, m, d;
    } bad[] = {{2023, 2, 29}, {1900, 2, 29}, {2024, 4, 31}, {2024, 13, 1},
               {2024, 0, 1},  {2024, 1, 0},  {0, 1, 1},     {10000, 1, 1}};
    for (auto& c : bad) {
        // 123 is a marker: a failed call must leave it in place.
        TDateTime date = 123;
        EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d, date)) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(date, 123) << "left alone";
    }
    try {
        EncodeDate(2023, 2, 29);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Invalid argument to date encode");
    }
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_FALSE(IsLeapYear(2023));
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(2023, 2), 28);
}

TEST(Calendar, TimesOfDay) {
    auto decode = [](TDateTime v) {
        int h = 0, n = 0, s = 0, ms = 0;
        DecodeTime(v, h, n, s, ms);
        return std::vector<int>{h, n, s, ms};
    };
    EXPECT_EQ(decode(EncodeTime(10, 20, 30, 500)), (std::vector<int>{10, 20, 30, 500}));
    EXPECT_EQ(decode(45296 + EncodeTime(23, 59, 59, 999)), (std::vector<int>{23, 59, 59, 999}));
    // Before 1899-12-30 the fraction still counts forward from midnight.
    EXPECT_EQ(decode(-1.25), (std::vector<int>{6, 0, 0, 0}));
    // For negative dates the time is subtracted, so day -1 at 06:00 is -1.25. Plain addition would
    // give -0.75, which is 18:00 on day 0.
    EXPECT_EQ(ComposeDateTime(-1, 0.25), -1.25);
    EXPECT_EQ(ComposeDateTime(45296, 0.25), 45296.25);

    // Rounding to the millisecond carries into the next day instead of giving hour 24.
    TDateTime almost = 45296 + 86399.9999 / 86400;
    // The value is 0.1 ms short of midnight, which rounds to a full day. The date must carry as
    // well, as checked below, or the result would be midnight of the 5th, a day early.
    EXPECT_EQ(decode(almost), (std::vector<int>{0, 0, 0, 0}));
    int y = 0, m = 0, d = 0;
    DecodeDate(almost, y, m, d);
    EXPECT_EQ(d, 6);

    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, almost));
    EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, almost));
    EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, almost));
    EXPECT_THROW(EncodeTime(25, 0, 0, 0), EConvertError);
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 1, 5)), 6); // a Friday
    EXPECT_EQ(DayOfWeek(MinDateTime), 2);            // 1 January of year 1 was a Monday
    EXPECT_EQ(DateOf(45296.75), 45296);
    EXPECT_EQ(TimeOf(45296.75), 0.75);
}

TEST(Calendar, ValuesOutsideTheCalendarDecodeToZeros) {
    // Covers one day before the first and one after the last valid date, a value too large for an
    // integer conversion, and NaN.
    for (double v : {MinDateTime - 1, 2958466.0, 1e300, std::nan("")}) {
        // Starting from 9 proves that the zeros are written by the call.
        int y = 9, m = 9, d = 9;
        DecodeDate(v, y, m, d);
        EXPECT_EQ(std::make_tuple(y, m, d), std::make_tuple(0, 0, 0)) << v;
    }
}

TEST_F(RtlTest, NowComesFromTheInjectedClock) {
    // 45458.5 is noon on 15 June 2024, so Date must drop the half day.
    EXPECT_EQ(Now(), 45458.5);
    EXPECT_EQ(Date(), 45458);
    EXPECT_EQ(CurrentYear(), 2024);
    // The clock reads this field when asked, so the change takes effect without installing a new
    // clock.
    now_ = EncodeDate(1999, 12, 31);
    EXPECT_EQ(CurrentYear(), 1999);

    SetClock({});
    TDateTime system = Now();
    EXPECT_GT(system, EncodeDate(2020, 1, 1)) << "the system clock is back";
}
