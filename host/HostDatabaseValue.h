// Conversions between the stored SQLite values and the field kinds of the database
// interfaces: amounts exact to four decimals, date-times as "yyyy-mm-dd hh:nn:ss" text.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rtl/Currency.h"
#include "rtl/DateTime.h"
#include "rtl/WideString.h"

namespace host::dbvalue {

// "yyyy-mm-dd", optionally followed by " hh:nn", " hh:nn:ss" or " hh:nn:ss.zzz" ("T" also
// separates); "/" may separate the date. Nothing else is read.
std::optional<rtl::TDateTime> ParseDateTimeText(std::string_view text);

// A decimal number ("-12.3456", "+7", " 1.5 "), rounded half away from zero at the fourth
// decimal without passing through a double.
std::optional<rtl::Currency> ParseAmountText(std::string_view text);

// A whole decimal number that fits in 64 bits, spaces around it allowed.
std::optional<int64_t> ParseIntegerText(std::string_view text);

// A decimal floating-point number, independent of the locale.
std::optional<double> ParseFloatText(std::string_view text);

// The amount of a stored floating value: exact to four decimals as the value's decimal
// text reads. A value that is no amount raises the run-time library's error.
rtl::Currency AmountFromDoubleSlowly(double value);
inline rtl::Currency AmountFromDouble(double value) {
    // Well inside the exact range and away from a tie the product rounds the same way as
    // the decimal text does; elsewhere (and for NaN) go through the text. Adding and taking
    // away 1.5 * 2^52 rounds to the nearest whole number without a library call.
    if (std::fabs(value) < 1e9) {
        const double scaled = value * 10000.0;
        // Exact in any rounding mode the distance check accepts; not folded, as floating-point
        // sums are not reassociated.
        const double nearest = (scaled + 6755399441055744.0) - 6755399441055744.0;
        if (std::fabs(scaled - nearest) < 0.49) return rtl::Currency::FromRaw(static_cast<int64_t>(nearest));
    }
    return AmountFromDoubleSlowly(value);
}

// The readings of a stored text by the kind a field is asked for. An empty text reads as 0,
// as a null does; a text that is not of the kind raises EConvertError (a number too large,
// ERangeError) instead of reading as 0.
rtl::Currency AmountFromText(std::string_view text);
// Also any date text that the frame's tolerant date reading accepts ("2024-1-5").
rtl::TDateTime DateTimeFromText(std::string_view text);
double FloatFromText(std::string_view text);
int32_t IntegerFromText(std::string_view text);
// An integer or a rounded (half away from zero) floating value that must fit in 32 bits.
[[noreturn]] void RaiseNotInt32(int64_t value);
inline int32_t Int32Of(int64_t value) {
    if (value < INT32_MIN || value > INT32_MAX) RaiseNotInt32(value);
    return static_cast<int32_t>(value);
}
int64_t RoundedFloat(double value);

// The text of a stored floating value: up to 15 significant digits, "." as point.
std::string FloatText(double value);

// UTF-8 bytes into wide text, reusing the capacity of out.
void Utf8ToWideInto(std::string_view bytes, rtl::WideString& out);
// Wide text into UTF-8, reusing the capacity of out: as rtl::WideToUtf8 (a lone surrogate
// becomes U+FFFD), and as rtl::WideToUtf8Strict (a lone surrogate raises EConvertError).
void WideToUtf8Into(std::u16string_view text, std::string& out);
void WideToUtf8StrictInto(std::u16string_view text, std::string& out);

} // namespace host::dbvalue
