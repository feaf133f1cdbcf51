/*
 * Checks how dates become text and how text becomes dates under two locales, one year-first with
 * slashes and one day-first with dots. Formatting follows a pattern of tokens, while reading
 * follows the order and separator of the settings. Calls without explicit settings use the current
 * ones, which the fixture's tests can replace. Incomplete dates depend on the clock's year, and
 * the final test sends formatted values back through the reader.
 */
#include "RtlFixture.h"

#include <cmath>

#include "rtl/DateFormat.h"
#include "rtl/SysUtils.h"

using namespace rtl;

namespace {

// The simple sum is right from 1899-12-30 onwards. Earlier dates are negative and need their time
// subtracted, so for them only midnight may be used, as in At(24, 1, 5).
TDateTime At(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0) {
    return EncodeDate(y, m, d) + EncodeTime(h, n, s, ms);
}

// Equal to the millisecond.
void ExpectSameTime(TDateTime got, TDateTime want, const std::string& text) {
    // A time is a fraction of a day that a double can seldom hold exactly, so both sides are
    // rounded to whole milliseconds, 86400000 to a day.
    EXPECT_EQ(std::llround(got * 86400000.0), std::llround(want * 86400000.0))
        << text << ": " << FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", got);
}

} // namespace

TEST_F(RtlTest, FormatDateTimeTokens) {
    TDateTime v = At(2024, 1, 5, 9, 7, 3, 45);
    TDateTime pm = At(2024, 12, 25, 15, 30, 0);
    struct Case {
        // The meaning of "mm" depends on what precedes it: month by default, minutes after an
        // hour. An am/pm token switches the hour to twelve-hour form, so 15 becomes 03, and quoted
        // parts are copied literally. One letter means no padding: 45 ms is "45" with z and "045"
        // with zzz.
        const char* fmt;
        TDateTime value;
        // With "c" the time is left out at exact midnight, as the row for a bare date shows. An
        // empty pattern gives date and time as well.
        const char* want;
    } cases[] = {
        {"yyyy-mm-dd hh:nn:ss", v, "2024-01-05 09:07:03"},
        {"yyyy-MM-dd hh:mm:ss", v, "2024-01-05 09:07:03"}, // "mm" after an hour is minutes
        {"yyyy-mm-dd", v, "2024-01-05"},
        {"hh:mm:ss", v, "09:07:03"},
        {"yyyy年MM月dd日", v, "2024年01月05日"},
        {"YYYY年MM月DD日", v, "2024年01月05日"},
        {"yyyy年MM月", pm, "2024年12月"},
        {"yyyymmdd", v, "20240105"},
        {"yyyy.m.d", v, "2024.1.5"},
        {"yyyy-mm", v, "2024-01"},
        {"yy/m/d", v, "24/1/5"}, // "/" is the settings' date separator
        {"h:n:s.zzz", v, "9:7:3.045"},
        {"z", v, "45"},
        {"hh:nn am/pm", pm, "03:30 pm"},
        {"h:nn A/P", v, "9:07 A"},
        {"h:nn ampm", pm, "3:30 下午"},
        {"hh 'hh' \"mm\"", v, "09 hh mm"},
        {"mmm mmmm ddd dddd", v, "1月 一月 周五 星期五"},
        {"ddddd", v, "2024/1/5"},
        {"dddddd", v, "2024年1月5日"},
        {"c", v, "2024/1/5 9:07:03"},
        {"c", EncodeDate(2024, 1, 5), "2024/1/5"},
        {"", pm, "2024/12/25 15:30:00"},
        {"t|tt", pm, "15:30|15:30:00"},
        {"yyyy-mm-dd", MinDateTime, "0001-01-01"},
    };
    for (auto& c : cases)
        EXPECT_EQ(FormatDateTime(c.fmt, c.value), c.want) << c.fmt;

    auto dayFirst = TFormatSettings::DayFirst();
    // The slash in a pattern stands for the separator of the settings, so here it comes out as a
    // dot.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", v, dayFirst), "05.01.2024");
    EXPECT_EQ(DateToStr(v, dayFirst), "05.01.2024");
    EXPECT_EQ(DateTimeToStr(v, dayFirst), "05.01.2024 09:07:03");
    EXPECT_EQ(DateToStr(v), "2024/1/5");
    EXPECT_EQ(TimeToStr(v), "9:07:03");
}

TEST_F(RtlTest, StrToDateTimeReadsTheSettingsOrder) {
    TFormatSettings chinese = TFormatSettings::Chinese();
    TFormatSettings dayFirst = TFormatSettings::DayFirst();
    struct Case {
        // Points at the two locals above, which must stay alive while the table is used.
        const TFormatSettings* fs;
        const char* text;
        // The clock's year is 2024, so two-digit years fall in 1974 to 2073: 74 is 1974 and 73 is
        // 2073. A time alone has day 0. Digits after the seconds count milliseconds and are no
        // decimal fraction, so "10:20:30,5" means 5 ms, not 500.
        TDateTime want;
    } cases[] = {
        {&chinese, "2024/1/5", At(2024, 1, 5)},
        {&chinese, "2024/01/05 10:20:30", At(2024, 1, 5, 10, 20, 30)},
        {&chinese, " 2024 / 1 / 5  10:20 ", At(2024, 1, 5, 10, 20)},
        {&chinese, "2024/1/5/", At(2024, 1, 5)},
        {&chinese, "1/5", At(2024, 1, 5)},    // the year of the clock
        {&chinese, "24/1/5", At(2024, 1, 5)}, // two digits: the century window
        {&chinese, "74/1/5", At(1974, 1, 5)}, // the window starts 50 years back
        {&chinese, "73/1/5", At(2073, 1, 5)},
        {&chinese, "0024/1/5", At(24, 1, 5)},              // four digits are taken as written
        {&chinese, "10:20:30", EncodeTime(10, 20, 30, 0)}, // a time alone
        {&chinese, "10:20:30.250", EncodeTime(10, 20, 30, 250)},
        {&chinese, "下午 3:05", EncodeTime(15, 5, 0, 0)},
        {&chinese, "2024/1/5 12:00 AM", At(2024, 1, 5, 0, 0)},
        {&chinese, "2024/1/5 3:05 pm", At(2024, 1, 5, 15, 5)},
        {&dayFirst, "05.01.2024", At(2024, 1, 5)},
        {&dayFirst, "5.1.24 10:20:30", At(2024, 1, 5, 10, 20, 30)},
        {&dayFirst, "5.1", At(2024, 1, 5)},
        {&dayFirst, "10:20:30,5", EncodeTime(10, 20, 30, 5)},
    };
    for (auto& c : cases) {
        // -1 differs from all the expected values, so an output left unwritten is noticed.
        TDateTime got = -1;
        ASSERT_TRUE(TryStrToDateTime(c.text, got, *c.fs)) << c.text;
        ExpectSameTime(got, c.want, c.text);
    }

    // A dash is not this locale's separator, "2024/1" would need a month 2024, and hours 13 and 0
    // are refused when an AM or PM marker is present.
    const char* bad[] = {"",
                         "abc",
                         "2024-1-5",
                         "2024/2/30",
                         "2024/1/5 25:00",
                         "2024/1/5 xyz",
                         "2024/1/5 10:20:30 x",
                         "13:00 PM",
                         "0:30 AM",
                         "2024/1",
                         "/1/5",
                         "10000/1/1"};
    for (const char* text : bad) {
        // 7 is a marker again: text that cannot be read must not change the output.
        TDateTime got = 7;
        EXPECT_FALSE(TryStrToDateTime(text, got, chinese)) << text;
        EXPECT_EQ(got, 7) << text;
    }
    // A day-first locale does not read year-first texts.
    TDateTime got = 0;
    EXPECT_FALSE(TryStrToDateTime("2024.1.5", got, dayFirst));
}

TEST_F(RtlTest, DateAloneAndTimeAlone) {
    TDateTime v = 0;
    EXPECT_TRUE(TryStrToDate("2024/1/5", v, FormatSettings()));
    // The date-only and time-only readers refuse text that holds the other part instead of
    // dropping it silently.
    EXPECT_FALSE(TryStrToDate("2024/1/5 10:00", v, FormatSettings()));
    EXPECT_FALSE(TryStrToDate("10:00", v, FormatSettings()));
    EXPECT_TRUE(TryStrToTime("10:00", v, FormatSettings()));
    EXPECT_FALSE(TryStrToTime("2024/1/5 10:00", v, FormatSettings()));
    EXPECT_EQ(StrToDate("2024/1/5"), At(2024, 1, 5));
    // Six hours are a quarter of a day, so the value is exact and plain equality is enough.
    EXPECT_EQ(StrToTime("6:00"), 0.25);
}

TEST_F(RtlTest, BadTextRaisesTheLibraryMessage) {
    struct Case {
        // The call is stored and run later inside the try block, because running it while the
        // table is built would let the exception escape.
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[] { StrToDateTime("abc"); }, "'abc' is not a valid date and time"},
        {[] { StrToDate("2024-1-5"); }, "'2024-1-5' is not a valid date"},
        {[] { StrToTime("25:00"); }, "'25:00' is not a valid time"},
    };
    for (auto& c : cases) {
        try {
            c.call();
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << c.message;
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // The module's current settings are the default for the plain overloads.
    UseLocale(TFormatSettings::DayFirst());
    EXPECT_EQ(StrToDateTime("05.01.2024"), At(2024, 1, 5));
    // Text that was valid under the previous settings is now refused, which shows that the
    // replacement is complete and there is no fallback to the old format.
    EXPECT_THROW(StrToDateTime("2024/1/5"), EConvertError);
}

TEST_F(RtlTest, FormattedDatesReadBack) {
    for (const TFormatSettings& fs : {TFormatSettings::Chinese(), TFormatSettings::DayFirst()}) {
        // The values have whole seconds because the default text carries no milliseconds, which
        // would be lost on the way back.
        for (TDateTime v : {At(2024, 1, 5, 10, 20, 30), At(1999, 12, 31), At(2024, 2, 29, 23, 59, 59)}) {
            std::string text = DateTimeToStr(v, fs);
            TDateTime back = 0;
            // The same settings must be used in both directions, since order and separators differ
            // between the two locales.
            ASSERT_TRUE(TryStrToDateTime(text, back, fs)) << text;
            ExpectSameTime(back, v, text);
        }
    }
}
