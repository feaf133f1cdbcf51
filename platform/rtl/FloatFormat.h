// Number text: FormatFloat patterns, rounding, and reading numbers and amounts from text.
// Rounding to a pattern's decimals works on the decimal value (the shortest text that reads
// back as the double), half away from zero, so 2.675 with "0.00" gives "2.68".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/Currency.h"
#include "rtl/FormatSettings.h"

namespace rtl {

// Pattern: up to three sections "positive;negative;zero" (an empty or missing section falls
// back to the first; the first section of a negative value gets a leading "-"). In a
// section: "0" a digit always shown, "#" a digit shown when significant, "." the decimal
// separator, "," anywhere before it groups thousands, text in quotes and any other character
// copied. "#0.00" gives 12.35 for 12.345, "#,##0.00" gives 1,234.50. A value that rounds to
// zero takes the zero section and never shows a minus. Exponent forms ("E+") raise
// EConvertError. An empty pattern gives the general form of FloatToStr.
std::string FormatFloat(std::string_view pattern, double value);
std::string FormatFloat(std::string_view pattern, double value, const TFormatSettings& settings);
// The same from the integer of an amount, never through a double.
std::string FormatCurr(std::string_view pattern, Currency value);
std::string FormatCurr(std::string_view pattern, Currency value, const TFormatSettings& settings);

// Nearest integer, halves to the even neighbour (12.5 gives 12, 13.5 gives 14). Raises
// ERangeError for NaN or a value beyond 64 bits.
int64_t Round(double value);

// Decimal text: blanks around, an optional sign, digits with the settings' decimal separator,
// an optional exponent ("1.5E3"). No thousands separators.
bool TryStrToFloat(std::string_view text, double& value, const TFormatSettings& settings);
bool TryStrToFloat(std::string_view text, double& value);
// Raises EConvertError "'<text>' is not a valid floating point value".
double StrToFloat(std::string_view text);
double StrToFloat(std::string_view text, const TFormatSettings& settings);
double StrToFloatDef(std::string_view text, double fallback);

// The same grammar read exactly into an amount, rounded half away from zero at the fourth
// decimal. false (or the error above) for bad text or an amount beyond the Currency range.
bool TryStrToCurr(std::string_view text, Currency& value, const TFormatSettings& settings);
bool TryStrToCurr(std::string_view text, Currency& value);
Currency StrToCurr(std::string_view text);
Currency StrToCurr(std::string_view text, const TFormatSettings& settings);
Currency StrToCurrDef(std::string_view text, Currency fallback);

// A decimal text taken to the nearest integer, halves to the even neighbour, decided on the
// text's decimal value ("2.5" gives 2, "2.5000000000000001" gives 3). Raises EConvertError
// (as StrToFloat) for bad text and ERangeError beyond 64 bits.
int64_t StrToInt64Round(std::string_view text);
int64_t StrToInt64Round(std::string_view text, const TFormatSettings& settings);

// General form with up to 15 significant digits, as the library's FloatToStr: 0.1 gives
// "0.1", 1e20 gives "1E20", 1.5 in a decimal-comma locale "1,5".
std::string FloatToStr(double value);
std::string FloatToStr(double value, const TFormatSettings& settings);

} // namespace rtl
