/*
 * Rounds and prints amounts on their decimal digits instead of in binary arithmetic. FormatMoney
 * takes the digits from the raw integer, while FormatDecimal and FromDouble take them from the
 * shortest text of the double. Both paths end in RoundDecimalText, which does the rounding, the
 * sign and the grouping.
 */
#include "rtl/Currency.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "rtl/SysUtils.h"

namespace rtl {
namespace {

std::string GroupThousands(const std::string& intPart) {
    std::string out;
    int n = static_cast<int>(intPart.size());
    for (int i = 0; i < n; ++i) {
        // A comma goes in where the digits left are a multiple of three: 1234567 gets one with six
        // left and one with three left.
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += intPart[i];
    }
    return out;
}

// Shortest round-trip digits of |value| with the count of digits before the point.
void ShortestDigits(double value, std::string& digits, int& intDigits) {
    // Fixed notation can need 309 integer digits or well over 300 decimals, and both fit.
    char buf[400];
    // Without a precision argument this yields the fewest digits that read back as the same
    // double, so 2.675 gives 2675 with one integer digit.
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    std::string_view text(buf, res.ptr - buf);
    size_t point = text.find('.');
    if (point == std::string_view::npos) point = text.size();
    digits.assign(text.substr(0, point));
    intDigits = static_cast<int>(digits.size());
    if (point < text.size()) digits.append(text.substr(point + 1));
}

} // namespace

std::string RoundDecimalText(bool negative, std::string digits, int intDigits, int decimals, bool thousands) {
    // Pad so that at least one integer digit and one digit past the kept ones exist.
    while (intDigits < 1) {
        digits.insert(digits.begin(), '0');
        ++intDigits;
    }
    size_t keep = static_cast<size_t>(intDigits + decimals);
    if (digits.size() < keep + 1) digits.append(keep + 1 - digits.size(), '0');
    // The first dropped digit alone decides. For 2675 with one integer digit and two decimals,
    // keep is 3, the digit is 5, and 267 becomes 268.
    bool roundUp = digits[keep] >= '5';
    digits.resize(keep);
    if (roundUp) {
        int i = static_cast<int>(keep) - 1;
        // The carry turns a run of nines into zeros. 9.995 to two decimals goes from 999 to 000,
        // then gains a leading 1 and an integer digit, giving 10.00.
        while (i >= 0 && digits[i] == '9')
            digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            digits.insert(digits.begin(), '1');
            ++intDigits;
        }
    }
    std::string intPart = digits.substr(0, intDigits);
    size_t nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
    std::string frac = digits.substr(intDigits);
    // A negative value that rounds to zero loses its sign: -0.004 with two decimals prints 0.00.
    bool zero = intPart == "0" && frac.find_first_not_of('0') == std::string::npos;
    std::string out = (negative && !zero) ? "-" : "";
    out += thousands ? GroupThousands(intPart) : intPart;
    if (decimals > 0) out += "." + frac;
    return out;
}

Currency Currency::FromDouble(double d) {
    if (std::isnan(d)) throw EConvertError("Invalid floating point operation: NAN is not an amount");
    // Beyond 1e15 no double rounds into the range; the exact test follows on the digits.
    if (std::isinf(d) || std::fabs(d) >= 1e15)
        throw ERangeError("Amount out of range: " + FormatDecimal(d, 4));
    std::string digits;
    int intDigits = 0;
    ShortestDigits(d, digits, intDigits);
    // The sign is left out here and put back at the end, so the text holds digits and a point.
    // Skipping the point gives the raw units: 12.3450 becomes 123450.
    std::string text = RoundDecimalText(false, digits, intDigits, 4, false);
    uint64_t raw = 0;
    for (char c : text)
        if (c != '.') raw = raw * 10 + static_cast<uint64_t>(c - '0');
    // Values below 1e15 give at most about 1e19 raw units, which fits uint64_t, so the sum cannot
    // wrap before this test.
    if (raw > static_cast<uint64_t>(INT64_MAX))
        throw ERangeError("Amount out of range: " + FormatDecimal(d, 4));
    int64_t value = static_cast<int64_t>(raw);
    return FromRaw(d < 0 ? -value : value);
}

Currency Currency::FromInt(int64_t units) {
    // Tested before the multiplication, which would otherwise overflow.
    if (units > kMaxUnits || units < -kMaxUnits)
        throw ERangeError("Amount out of range: " + std::to_string(units));
    return FromRaw(units * kScale);
}

std::string FormatMoney(Currency value, int decimals, bool thousands) {
    int64_t raw = value.Raw();
    bool negative = raw < 0;
    // Two's complement safe magnitude.
    uint64_t mag = negative ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
    std::string digits = std::to_string(mag);
    // Five digits guarantee one before the point: raw 5 becomes 00005, read as 0.0005.
    if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
    int intDigits = static_cast<int>(digits.size()) - 4;
    return RoundDecimalText(negative, digits, intDigits, decimals, thousands);
}

std::string FormatDecimal(double value, int decimals, bool thousands) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    std::string digits;
    int intDigits = 0;
    ShortestDigits(value, digits, intDigits);
    return RoundDecimalText(std::signbit(value), digits, intDigits, decimals, thousands);
}

std::string CurrToStr(Currency value) {
    std::string text = FormatMoney(value, 4);
    // The four decimals guarantee a point that stops the loop, so zeros of the whole part survive:
    // 100.0000 becomes 100.
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text == "-0" ? "0" : text;
}

} // namespace rtl
