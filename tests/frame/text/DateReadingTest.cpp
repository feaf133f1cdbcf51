/*
 * Exercises the tolerant date readers of the frame: which texts they accept under two locales,
 * what they refuse, what they log, and when their settings are made and dropped. The fixture fixes
 * the clock and the locale before each test and puts both back afterwards, because they are
 * process-wide state. Most tests run tables through ExpectReadings, which sends each text through
 * both the raising and the defaulting reader.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Host.h"
#include "f_BusinessIntf.h"
#include "rtl/DateFormat.h"
#include "rtl/DateUtils.h"
#include "rtl/SysUtils.h"

using rtl::TDateTime;
using rtl::TFormatSettings;

namespace {

// A TDateTime holds days in its whole part and the time of day in its fraction, so adding the two
// encodings gives the moment: 12 hours add 0.5.
TDateTime At(int y, int m, int d, int h = 0, int n = 0, int s = 0) {
    return rtl::EncodeDate(y, m, d) + rtl::EncodeTime(h, n, s, 0);
}

// Values are compared as text to the millisecond, since doubles reached by different sums may
// differ in their last bits.
std::string Text(TDateTime v) {
    return rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", v);
}

// A host with the recording debugger, a fixed clock and a chosen user locale; the frame's
// date settings are made from that locale as the unit start-up makes them.
class DateReadingTest : public ::testing::Test {
protected:
    // The frame is shut down first so that no settings from earlier use remain. The clock is held
    // in June 2024 because two-digit years are read relative to now: with a moving clock, "99"
    // would not stay 1999. The log is cleared last, so entries written while the host starts do
    // not count against a test.
    void SetUp() override {
        FrameFinalize();
        rtl::SetClock([] { return At(2024, 6, 15, 12); });
        UseLocale(TFormatSettings::Chinese());
        host_ = std::make_unique<host::THost>();
        host_->Debugger().Clear();
    }
    // Shuts the frame down while the host still exists, then drops the host. The empty function
    // removes the fixed clock, and the locale goes back to the one SetUp chose.
    void TearDown() override {
        FrameFinalize();
        host_.reset();
        rtl::SetClock({});
        UseLocale(TFormatSettings::Chinese());
    }
    // Sets the stored user locale and the active runtime settings alike, then makes the frame's
    // own settings again. Without the last call the frame would keep those made from the previous
    // locale.
    void UseLocale(const TFormatSettings& settings) {
        rtl::SetLocaleFormatSettings(settings);
        rtl::FormatSettings() = settings;
        LoadDateSettings();
    }
    host::TRecordingDebugger& Debugger() { return host_->Debugger(); }

    struct Case {
        const char* text;
        TDateTime want;
    };
    // Each text must give the same moment from both readers, and the whole table must leave the
    // log empty.
    void ExpectReadings(std::initializer_list<Case> cases) {
        for (auto& c : cases) {
            SCOPED_TRACE(c.text);
            // Catching here turns a refused text into a failure of that one case, so the rest of
            // the table still runs.
            try {
                EXPECT_EQ(Text(StrToDateTimeEx(c.text)), Text(c.want));
            } catch (const std::exception& e) {
                ADD_FAILURE() << "raised " << e.what();
            }
            // The fallback -1 is 1899-12-29, a date no table expects, so a refusal hidden behind
            // the default still fails the comparison.
            EXPECT_EQ(Text(StrToDateTimeDefEx(c.text, -1)), Text(c.want));
        }
        EXPECT_TRUE(Debugger().Entries().empty()) << "a reading writes no log line";
    }

    std::unique_ptr<host::THost> host_;
};

} // namespace

// A text with a time alone lands on day zero, since its want has no date part. Weekday names and
// outer blanks are dropped, and a year of two digits is completed: "24-1-5" becomes 2024.
TEST_F(DateReadingTest, TolerantFormsUnderTheChineseLocale) {
    ExpectReadings({
        {"20240105", At(2024, 1, 5)},
        {"2024年1月5日", At(2024, 1, 5)},
        {"2024年01月05日 10:20:30", At(2024, 1, 5, 10, 20, 30)},
        {"2024.1.5", At(2024, 1, 5)},
        {"2024/01/05", At(2024, 1, 5)},
        {"2024-1-5 10:20:30", At(2024, 1, 5, 10, 20, 30)},
        {"  2024-01-05  ", At(2024, 1, 5)},
        {"24.01.05", At(2024, 1, 5)},   // eight characters with "." take the replacement branch
        {"99.12.31", At(1999, 12, 31)}, // two-digit years fall into the window around now
        {"24-1-5", At(2024, 1, 5)},
        {"10:20:30", rtl::EncodeTime(10, 20, 30, 0)}, // a time alone
        {"2024/1/5 10:20", At(2024, 1, 5, 10, 20)},
        {"2024-1-5 上午 9:00", At(2024, 1, 5, 9)},
        {"2024/1/5 下午 3:00", At(2024, 1, 5, 15)}, // the locale's own reading knows the marker
        {"2024年1月5日星期五", At(2024, 1, 5)},
    });
}

// The year-first texts must read as they do under the Chinese locale, although this locale puts
// the day first. Only a text that fits both orders changes its meaning: "24.01.05" is 24 January
// 2005 here and 5 January 2024 there.
TEST_F(DateReadingTest, TolerantFormsUnderADayFirstLocale) {
    UseLocale(TFormatSettings::DayFirst());
    ExpectReadings({
        {"2024-1-5 10:20:30", At(2024, 1, 5, 10, 20, 30)},
        {"20240105", At(2024, 1, 5)},
        {"2024年1月5日", At(2024, 1, 5)},
        {"2024.1.5", At(2024, 1, 5)},
        {"2024/01/05", At(2024, 1, 5)},
        {"05.01.2024", At(2024, 1, 5)},
        {"05.01.2024 10:20", At(2024, 1, 5, 10, 20)},
        // The locale's own reading comes first, so its order wins where it reads the text.
        {"24.01.05", At(2005, 1, 24)},
    });
}

// The markers follow the twelve-hour clock: 3:00 PM gives 3 + 12 = 15, 12:00 AM gives 0, and 12:30
// PM stays 12:30. The marker may stand before or after the time, in Chinese or in Latin letters of
// either case.
TEST_F(DateReadingTest, MorningAndAfternoonMarkersKeepTheirHour) {
    // The same table runs under both locales, so the result must not depend on whether the locale
    // knows the marker itself.
    for (const auto& locale : {TFormatSettings::Chinese(), TFormatSettings::DayFirst()}) {
        UseLocale(locale);
        ExpectReadings({
            {"2024-1-5 3:00 PM", At(2024, 1, 5, 15)},
            {"2024-1-5 3:00 pm", At(2024, 1, 5, 15)},
            {"2024-1-5 下午 3:00", At(2024, 1, 5, 15)},
            {"2024年1月5日下午3:00:20", At(2024, 1, 5, 15, 0, 20)},
            {"2024-01-05 12:00 AM", At(2024, 1, 5, 0)},
            {"2024-01-05 12:30 PM", At(2024, 1, 5, 12, 30)},
            {"2024-1-5 上午 9:15", At(2024, 1, 5, 9, 15)},
        });
    }
    // No plain hour, an hour past twelve, no time at all, or two markers: refused, not shifted.
    for (const char* text : {"2024-1-5 中午 12:00", "2024-1-5 晚上 8:00", "2024-1-5 15:00 PM", "2024-1-5 PM",
                             "2024-1-5 0:30 AM", "2024-1-5 上午 3:00 PM"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(StrToDateTimeEx(text), rtl::EConvertError);
        // Compared as a plain number: the fallback must come back exactly as it was passed.
        EXPECT_EQ(StrToDateTimeDefEx(text, -1), -1);
    }
}

// On failure both the exception and the log line quote the prepared text, not the caller's input.
// Preparing drops letters and a third dash: "2024-1-5T10:20" becomes "2024-1-510:20", and "abc"
// becomes empty.
TEST_F(DateReadingTest, UnreadableTextLogsTheTidiedTextAndRaises) {
    struct Case {
        TFormatSettings locale;
        const char* text;
        const char* prepared;
    } cases[] = {
        {TFormatSettings::Chinese(), "abc", ""},
        {TFormatSettings::Chinese(), "2024-13-01", "2024-13-01"},
        {TFormatSettings::Chinese(), "2024-1-5T10:20", "2024-1-510:20"},
        {TFormatSettings::Chinese(), "2024-1-5-7", "2024-1-57"},
        {TFormatSettings::Chinese(), "", ""},
        {TFormatSettings::DayFirst(), "abc", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        UseLocale(c.locale);
        // Cleared after the locale change and right before the call, so the exact comparison below
        // sees this case's entry alone.
        Debugger().Clear();
        try {
            StrToDateTimeEx(c.text);
            ADD_FAILURE() << "no error";
        } catch (const rtl::EConvertError& e) {
            EXPECT_EQ(e.Message(), "'" + std::string(c.prepared) + "' is not a valid date and time");
        }
        // The format named in the log is the short date format of the user's locale, not the
        // frame's own "yyyy-m-d".
        std::string line =
            std::string(c.prepared) + "转为日期失败，当前日期格式：" + c.locale.ShortDateFormat;
        EXPECT_EQ(Debugger().Entries(), (std::vector<host::DebugEntry>{{"Error", line, "", 0}}));

        Debugger().Clear();
        // The defaulting readers meet the same unreadable text but hand back the fallback
        // unchanged and stay silent.
        EXPECT_EQ(StrToDateTimeDefEx(c.text, 42.5), 42.5);
        EXPECT_EQ(StrToDateDefEx(c.text, rtl::MinDateTime), rtl::MinDateTime);
        EXPECT_TRUE(Debugger().Entries().empty()) << "the default variants write no log line";
    }
}

// Despite their names, StrToDateEx keeps the time and StrToTimeEx keeps the date. A caller that
// needs one part has to cut it out itself.
TEST_F(DateReadingTest, TheDateAndTimeNamesKeepTheWholeValue) {
    TDateTime both = At(2024, 1, 5, 10, 20, 30);
    EXPECT_EQ(Text(StrToDateEx("2024-01-05 10:20:30")), Text(both));
    EXPECT_EQ(Text(StrToTimeEx("2024-01-05 10:20:30")), Text(both));
    EXPECT_EQ(Text(StrToDateDefEx("20240105", 0)), Text(At(2024, 1, 5)));
    EXPECT_THROW(StrToDateEx("abc"), rtl::EConvertError);
    EXPECT_THROW(StrToTimeEx("abc"), rtl::EConvertError);
}

TEST_F(DateReadingTest, SettingsAreReadAtStartUpAndClearedAtShutDown) {
    // Start-up takes the user's locale as it is then; later locale changes do not reach the
    // frame's settings until they are made again after a shut-down.
    rtl::SetLocaleFormatSettings(TFormatSettings::DayFirst());
    // SetUp has already made settings from the Chinese locale, so the comma shows that start-up
    // reads the locale anew. The frame then lays its own date and time formats over it, while the
    // decimal separator and month names remain the locale's.
    FrameInitialize();
    EXPECT_EQ(PrivateDateSettings().DecimalSeparator, ',');
    EXPECT_EQ(PrivateDateSettings().ShortDateFormat, "yyyy-m-d");
    EXPECT_EQ(PrivateDateSettings().DateSeparator, '-');
    EXPECT_EQ(PrivateDateSettings().ShortTimeFormat, "hh:nn:ss");
    EXPECT_EQ(PrivateDateSettings().LongDateFormat, "yyyy-mm-dd");
    EXPECT_EQ(PrivateDateSettings().TimeAMString, "");
    EXPECT_EQ(PrivateDateSettings().ShortMonthNames[0], "Jan") << "the rest stays as the locale gives it";

    // Only the stored user locale changes here. LoadDateSettings is not called, so the comma must
    // still be in place.
    rtl::SetLocaleFormatSettings(TFormatSettings::Chinese());
    EXPECT_EQ(PrivateDateSettings().DecimalSeparator, ',');
    FrameFinalize();
    // The first access after the shut-down makes the settings again, now from the Chinese locale,
    // hence the point.
    EXPECT_EQ(PrivateDateSettings().DecimalSeparator, '.') << "cleared, then made anew on use";
}
