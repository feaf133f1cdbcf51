/*
 * Converts between calendar fields and a day count held as a double, and supplies the current
 * time. Encoding checks the fields, then turns a date into whole days and a time into a fraction
 * of a day. Decoding goes through SplitValue, which bounds the input and rounds it to milliseconds
 * before the fields are taken out. The one piece of changing shared state is the replaceable
 * clock, which a mutex guards and on which Now, Date and CurrentYear rest.
 */
#include "rtl/DateUtils.h"

#include <cmath>
#include <ctime>
#include <mutex>

#include "rtl/SysUtils.h"

namespace rtl {
namespace {

constexpr int64_t kMSecsPerDay = 86400000;
// Days from 1970-01-01 to 1899-12-30.
constexpr int64_t kUnixToDateTimeDays = 25569;
// Days from 0001-01-01 (counted as day 1) to 1899-12-30.
constexpr int64_t kDateDelta = 693594;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // Years are counted from March, so the leap day comes last and one formula covers the month
    // lengths. 1899-12-30 gives era 4, year 299 of the era and day 304 of that year, hence -25569,
    // which kUnixToDateTimeDays brings to 0.
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    // Takes the leap days out of the day count before dividing by 365; otherwise days late in an
    // era would fall into the following year. Day 109511 of an era gives 109438 / 365, year 299.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// Day number (days since 1899-12-30) and milliseconds of the day. The whole value is rounded
// to the millisecond first, so 23:59:59.9999 becomes the next midnight, not hour 24.
bool SplitValue(TDateTime value, int64_t& dayNumber, int64_t& msOfDay) {
    // The bound keeps the product below far inside int64_t. It reaches past year 9999, so
    // DecodeDate still checks the year itself.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6) return false;
    auto ms = static_cast<int64_t>(std::llround(value * kMSecsPerDay));
    dayNumber = ms / kMSecsPerDay;
    // Division truncates toward zero and the remainder is taken from the magnitude, because the
    // fraction counts forward from midnight on negative days too: -1.25 is day -1 at 06:00.
    msOfDay = (ms < 0 ? -ms : ms) % kMSecsPerDay;
    return true;
}

TDateTime SystemNow() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    time_t secs = ts.tv_sec;
    localtime_r(&secs, &local);
    TDateTime date = EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    int sec = local.tm_sec > 59 ? 59 : local.tm_sec; // a leap second
    return date + EncodeTime(local.tm_hour, local.tm_min, sec, static_cast<int>(ts.tv_nsec / 1000000));
}

std::mutex g_clockMutex;
TClock g_clock;

} // namespace

bool IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& date) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    date = static_cast<TDateTime>(DaysFromCivil(year, month, day) + kUnixToDateTimeDays);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime date = 0;
    if (!TryEncodeDate(year, month, day, date)) throw EConvertError("Invalid argument to date encode");
    return date;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time) {
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
        return false;
    time = static_cast<TDateTime>(((hour * 60 + min) * 60 + sec) * 1000 + msec) / kMSecsPerDay;
    return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
    TDateTime time = 0;
    if (!TryEncodeTime(hour, min, sec, msec, time)) throw EConvertError("Invalid argument to time encode");
    return time;
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
    return date >= 0 ? date + time : date - time;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
    year = month = day = 0;
    int64_t dayNumber = 0, ms = 0;
    if (!SplitValue(value, dayNumber, ms)) return;
    int y = 0, m = 0, d = 0;
    CivilFromDays(dayNumber - kUnixToDateTimeDays, y, m, d);
    if (y < 1 || y > 9999) return;
    year = y;
    month = m;
    day = d;
}

void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec) {
    hour = min = sec = msec = 0;
    int64_t dayNumber = 0, ms = 0;
    if (!SplitValue(value, dayNumber, ms)) return;
    hour = static_cast<int>(ms / 3600000);
    min = static_cast<int>(ms / 60000 % 60);
    sec = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

int DayOfWeek(TDateTime value) {
    int64_t dayNumber = 0, ms = 0;
    if (!SplitValue(value, dayNumber, ms)) return 0;
    int64_t stamp = kDateDelta + dayNumber;
    return static_cast<int>(((stamp % 7) + 7) % 7) + 1;
}

TDateTime DateOf(TDateTime value) {
    return std::trunc(value);
}

TDateTime TimeOf(TDateTime value) {
    // Keeps the sign of the value: -1.25 gives -0.25, which DecodeTime still reads as 06:00.
    return value - std::trunc(value);
}

void SetClock(TClock clock) {
    std::lock_guard lock(g_clockMutex);
    g_clock = std::move(clock);
}

TDateTime Now() {
    TClock clock;
    {
        std::lock_guard lock(g_clockMutex);
        // The clock is copied under the lock but called after its release, so a clock that itself
        // calls Now or SetClock does not deadlock on the mutex.
        clock = g_clock;
    }
    return clock ? clock() : SystemNow();
}

TDateTime Date() {
    return DateOf(Now());
}

int CurrentYear() {
    int y = 0, m = 0, d = 0;
    DecodeDate(Now(), y, m, d);
    return y;
}

} // namespace rtl
