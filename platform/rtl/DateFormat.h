// Date and time text: FormatDateTime with the run-time library's format tokens and the
// library's ordinary reading of date and time texts under given format settings.
#pragma once

#include <string>
#include <string_view>

#include "rtl/DateTime.h"
#include "rtl/FormatSettings.h"

namespace rtl {

// Tokens (letters in either case): y/yy two-digit year, yyy+ four-digit year; m mm month
// (minutes right after an hour token), mmm mmmm month names; d dd day, ddd dddd day names,
// ddddd short date, dddddd long date; h hh hour; n nn minute; s ss second; z zzz
// milliseconds; t short time, tt long time; c short date and, unless midnight, long time;
// am/pm a/p (12-hour clock) and ampm; "/" date separator; ":" time separator; text in
// single or double quotes and any other character copied. An empty format means "c".
std::string FormatDateTime(std::string_view format, TDateTime value);
std::string FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& settings);

std::string DateToStr(TDateTime value);
std::string DateToStr(TDateTime value, const TFormatSettings& settings);
std::string TimeToStr(TDateTime value);
std::string TimeToStr(TDateTime value, const TFormatSettings& settings);
std::string DateTimeToStr(TDateTime value);
std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings);

// The ordinary reading: numbers in the order of the short date format, separated by the date
// separator (year optional, a year of one or two digits taken into the century window), then
// optionally a time: hours [":" minutes [":" seconds ["." milliseconds]]] with an optional
// am/pm marker. A text without a readable date is tried as a time alone. The whole text must
// be read; blanks around the parts are allowed.
bool TryStrToDateTime(std::string_view text, TDateTime& value, const TFormatSettings& settings);
bool TryStrToDate(std::string_view text, TDateTime& value, const TFormatSettings& settings);
bool TryStrToTime(std::string_view text, TDateTime& value, const TFormatSettings& settings);

// The same, raising EConvertError "'<text>' is not a valid date and time" (date, time).
TDateTime StrToDateTime(std::string_view text);
TDateTime StrToDateTime(std::string_view text, const TFormatSettings& settings);
TDateTime StrToDate(std::string_view text);
TDateTime StrToDate(std::string_view text, const TFormatSettings& settings);
TDateTime StrToTime(std::string_view text);
TDateTime StrToTime(std::string_view text, const TFormatSettings& settings);

} // namespace rtl
