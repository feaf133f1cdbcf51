// Calendar arithmetic over TDateTime (days since 1899-12-30) and the clock. The clock is
// injectable so that everything reading "now" can be tested deterministically.
#pragma once

#include <functional>

#include "rtl/DateTime.h"

namespace rtl {

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Years 1-9999; false for anything else or a day the month does not have.
bool TryEncodeDate(int year, int month, int day, TDateTime& date);
// Raises EConvertError "Invalid argument to date encode".
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time);
// Raises EConvertError "Invalid argument to time encode".
TDateTime EncodeTime(int hour, int min, int sec, int msec);
// A date and a time of day as one value; before 1899-12-30 the time is subtracted, since
// there the fraction still counts forward from midnight.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

// A value outside years 1-9999 decodes to zeros.
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime value);
// The date part alone (midnight) and the time part alone.
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

using TClock = std::function<TDateTime()>;
// Replaces the clock; an empty function restores the system's local time.
void SetClock(TClock clock);
TDateTime Now();
TDateTime Date();
int CurrentYear();

} // namespace rtl
