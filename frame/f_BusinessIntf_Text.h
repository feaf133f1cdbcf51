// The frame's text routines: tolerant reading of date texts from the tax bureau, the local
// tables and the user; SQL text from a format with quoted text arguments; and whole narrow
// strings written to and read from files and streams.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "rtl/DateTime.h"
#include "rtl/Format.h"
#include "rtl/FormatSettings.h"
#include "rtl/Streams.h"

// Reads S with the module's current settings; failing that, S tidied (eight digits split
// into year, month and day; ".", "/", 年 and 月 as "-", 日 dropped, other characters
// filtered out) with the frame's own "yyyy-m-d" settings, then with the user's locale.
// When nothing reads it, logs "<tidied S>转为日期失败，当前日期格式：<locale's short date
// format>" and raises the EConvertError of the last reading.
rtl::TDateTime StrToDateTimeEx(std::string_view s);
// The same routine: the full date-time value, no part cut off.
rtl::TDateTime StrToDateEx(std::string_view s);
rtl::TDateTime StrToTimeEx(std::string_view s);
// Default instead of an error, without the locale retry and without a log line.
rtl::TDateTime StrToDateTimeDefEx(std::string_view s, rtl::TDateTime fallback);
rtl::TDateTime StrToDateDefEx(std::string_view s, rtl::TDateTime fallback);

// Each Marker in Fmt (letters in either case) takes a text argument between single quotes,
// with every quote inside it doubled, so an argument can never end the quoted text; the
// other directives ("%d", "%s", "%.2f"...) take theirs unchanged. Arguments are not scanned
// for markers. A directive that does not fit its argument raises EConvertError.
void FormatSQL(std::string_view fmt, std::initializer_list<rtl::FormatArg> args, std::string& statement,
               std::string_view marker = "%q");

// The exact bytes of S; a file that cannot be created or opened raises the stream error.
void SaveStringToFile(const std::string& s, const std::string& fileName);
void LoadStringFromFile(const std::string& fileName, std::string& s);
void WriteStringToStream(const std::string& s, rtl::TStream& stream);
// From the stream's position to its end.
void ReadStringFromStream(rtl::TStream& stream, std::string& s);

// Unit start-up and shut-down: the frame's date settings, made from the user's locale.
void LoadDateSettings();
void ClearDateSettings();
// The frame's date settings (made now when the unit start-up has not run).
const rtl::TFormatSettings& PrivateDateSettings();
