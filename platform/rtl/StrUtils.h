// The run-time library's small string routines on narrow (UTF-8) text. The plain case
// routines touch ASCII letters only, as the library's did; the Ansi ones fold letters of
// other scripts too, working on UTF-16.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rtl {

// Removes characters up to and including the blank (control characters too).
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);

std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
bool SameText(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);

// Every character keeps its byte length, so positions found in the folded text hold in the
// original.
std::string AnsiUpperCase(std::string_view text);
std::string AnsiLowerCase(std::string_view text);
bool AnsiSameText(std::string_view a, std::string_view b);

enum TReplaceFlags : unsigned { rfNone = 0, rfReplaceAll = 1, rfIgnoreCase = 2 };
inline TReplaceFlags operator|(TReplaceFlags a, TReplaceFlags b) {
    return static_cast<TReplaceFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
// Replaces the first (or every) occurrence of `from`; the replaced text is not scanned again.
std::string StringReplace(std::string_view text, std::string_view from, std::string_view to,
                          TReplaceFlags flags);

std::string IntToStr(int64_t value);
// Decimal with optional sign and blanks around, or hexadecimal with "$" or "0x".
bool TryStrToInt(std::string_view text, int32_t& value);
bool TryStrToInt64(std::string_view text, int64_t& value);
// Raise EConvertError "'<text>' is not a valid integer value".
int32_t StrToInt(std::string_view text);
int64_t StrToInt64(std::string_view text);
int32_t StrToIntDef(std::string_view text, int32_t fallback);
int64_t StrToInt64Def(std::string_view text, int64_t fallback);

} // namespace rtl
