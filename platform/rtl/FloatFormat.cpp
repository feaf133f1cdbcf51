/*
 * Writes numbers as text by patterns and reads them back from text, working on decimal digits
 * where rounding matters. For writing, FormatPattern splits the pattern, picks a section, asks a
 * Rounder for the magnitude with that section's decimals and lets Render lay the digits into the
 * placeholders. For reading, ParseDecimal reduces the text to a sign, trimmed digits and a point
 * position, from which the float, currency and integer readers each build their result. The
 * functions share no changing state, and the overloads without settings use a default-constructed
 * TFormatSettings.
 */
#include "rtl/FloatFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "rtl/SysUtils.h"

namespace rtl {
namespace {

// ---- FormatFloat ----

struct Item {
    enum Kind { Literal, IntDigit, FracDigit, Point } kind;
    std::string text; // Literal
};

// One parsed section, its items in output order. The places count placeholders on each side of the
// point; the minimums are the digits that must appear even when they are zeros. "#,##0.0#" gives
// intPlaces 4, minInt 1, fracPlaces 2 and minFrac 1.
struct Section {
    std::vector<Item> items;
    int intPlaces = 0, minInt = 0, fracPlaces = 0, minFrac = 0;
    bool thousands = false, hasPoint = false;
};

// Cuts at semicolons outside quotes. The result has at least one element, which FormatPattern
// relies on when it takes texts[0], and its views point into the pattern, so they must not outlive
// it.
std::vector<std::string_view> SplitSections(std::string_view pattern) {
    std::vector<std::string_view> out;
    char quote = 0;
    size_t start = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';') {
            out.push_back(pattern.substr(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(pattern.substr(start));
    return out;
}

Section ParseSection(std::string_view text) {
    Section s;
    int firstIntZero = -1;
    // Neighbouring literal characters are merged into one item, and empty quotes add nothing.
    auto literal = [&](std::string_view t) {
        if (t.empty()) return;
        if (!s.items.empty() && s.items.back().kind == Item::Literal)
            s.items.back().text.append(t);
        else
            s.items.push_back({Item::Literal, std::string(t)});
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\'' || c == '"') {
            size_t close = text.find(c, i + 1);
            // An unclosed quote runs to the end of the section.
            if (close == std::string_view::npos) close = text.size();
            literal(text.substr(i + 1, close - i - 1));
            i = close;
        } else if (c == '0' || c == '#') {
            if (s.hasPoint) {
                ++s.fracPlaces;
                // The last "0" after the point sets the minimum, so "0.#0" demands two decimals.
                // Before the point it is the first "0" that counts: "0#" demands two integer
                // digits.
                if (c == '0') s.minFrac = s.fracPlaces;
                s.items.push_back({Item::FracDigit, {}});
            } else {
                if (c == '0' && firstIntZero < 0) firstIntZero = s.intPlaces;
                ++s.intPlaces;
                s.items.push_back({Item::IntDigit, {}});
            }
        } else if (c == '.') {
            // Further points are dropped, and the placeholders after them still count as decimals.
            if (!s.hasPoint) s.items.push_back({Item::Point, {}});
            s.hasPoint = true;
        } else if (c == ',') {
            s.thousands = true;
        } else if ((c == 'E' || c == 'e') && i + 1 < text.size() &&
                   (text[i + 1] == '+' || text[i + 1] == '-')) {
            throw EConvertError("Format '" + std::string(text) + "': exponent forms are not supported");
        } else {
            literal(text.substr(i, 1));
        }
    }
    if (firstIntZero >= 0) s.minInt = s.intPlaces - firstIntZero;
    return s;
}

// Rounded magnitude as "digits[.digits]" with the given number of decimals.
using Rounder = std::function<std::string(int decimals)>;

// Tests the text after rounding, so 0.004 under "0.00" counts as zero although the value is not.
bool IsZeroText(const std::string& text) {
    return text.find_first_not_of("0.") == std::string::npos;
}

std::string Render(const Section& s, const std::string& rounded, bool minus, const TFormatSettings& fs) {
    size_t point = rounded.find('.');
    std::string intDigits = rounded.substr(0, point);
    std::string frac = point == std::string::npos ? "" : rounded.substr(point + 1);
    // A lone zero is dropped, and the next line puts it back only if the section demands a digit.
    // So "#.##" shows 0.5 as ".5", and a zero section of plain text shows just that text.
    if (intDigits == "0") intDigits.clear();
    if (static_cast<int>(intDigits.size()) < s.minInt) intDigits.insert(0, s.minInt - intDigits.size(), '0');
    while (static_cast<int>(frac.size()) > s.minFrac && frac.back() == '0')
        frac.pop_back();

    std::string out = minus ? "-" : "";
    const int len = static_cast<int>(intDigits.size());
    // Writes the integer digit that has fromRight digits after it, then a separator if that number
    // is a multiple of three. With 1234, the digit 1 has three after it and gives "1,". A zero
    // ThousandSeparator turns grouping off.
    auto digitAt = [&](int fromRight) {
        out += intDigits[len - 1 - fromRight];
        if (s.thousands && fromRight > 0 && fromRight % 3 == 0 && fs.ThousandSeparator)
            out += fs.ThousandSeparator;
    };
    // Digits beyond the placeholders go where the first placeholder is (or before the point).
    auto leadingDigits = [&](int places) {
        for (int p = len - 1; p >= places; --p)
            digitAt(p);
    };
    int intSeen = 0, fracSeen = 0;
    bool leadDone = false;
    for (const Item& item : s.items) {
        switch (item.kind) {
        case Item::Literal:
            out += item.text;
            break;
        case Item::IntDigit: {
            // Surplus digits must come out once, before the first placeholder's own digit: 12345
            // under "0" writes 1234 here and 5 below. Placeholders are matched from the right,
            // which lets literals stand inside a number: "000-0000" shows 5551234 as "555-1234".
            if (!leadDone) leadingDigits(s.intPlaces), leadDone = true;
            int fromRight = s.intPlaces - 1 - intSeen++;
            if (fromRight < len) digitAt(fromRight);
            break;
        }
        case Item::Point:
            if (!leadDone) leadingDigits(0), leadDone = true;
            // With no decimals left the separator goes too, so "0.##" shows 5 as "5".
            if (!frac.empty()) out += fs.DecimalSeparator;
            break;
        case Item::FracDigit:
            if (fracSeen < static_cast<int>(frac.size())) out += frac[fracSeen];
            ++fracSeen;
            break;
        }
    }
    // A section with neither an integer placeholder nor a point gets its digits after its literal
    // text.
    if (!leadDone) leadingDigits(0);
    return out;
}

std::string FormatPattern(std::string_view pattern, bool negative, const Rounder& round,
                          const TFormatSettings& fs) {
    std::vector<std::string_view> texts = SplitSections(pattern);
    auto usable = [&](size_t i) { return i < texts.size() && !texts[i].empty(); };
    Section first = ParseSection(texts[0]);
    // The first section's decimals decide whether the value counts as zero. A section chosen
    // afterwards is rounded again from the value with its own decimals, not from this text, which
    // avoids rounding twice.
    std::string rounded = round(first.fracPlaces);
    if (IsZeroText(rounded)) {
        if (!usable(2)) return Render(first, rounded, false, fs);
        Section zero = ParseSection(texts[2]);
        return Render(zero, round(zero.fracPlaces), false, fs);
    }
    if (!negative) return Render(first, rounded, false, fs);
    if (!usable(1)) return Render(first, rounded, true, fs);
    Section neg = ParseSection(texts[1]);
    // A negative section brings its own marking, so no minus is added: "0;(0)" shows -5 as "(5)".
    return Render(neg, round(neg.fracPlaces), false, fs);
}

// ---- Reading numbers ----

// A decimal number as digits and the count of them before the point (may be negative or
// beyond the digits when an exponent moves the point).
struct Decimal {
    // The value is 0.digits times ten to the power of point: "12.5" is held as "125" with point 2,
    // and "0.05" as "5" with point -1.
    bool negative = false;
    std::string digits;
    int64_t point = 0;
};

bool IsBlank(char c) {
    // The cast keeps bytes above 127 from comparing as negative and passing for blanks.
    return static_cast<unsigned char>(c) <= ' ';
}

// Expects a fresh Decimal, since digits are appended and the sign is set only when the text has
// one. Digits may be missing on one side of the separator but not on both, so "5." and ".5" are
// read and a lone separator is refused.
bool ParseDecimal(std::string_view text, char separator, Decimal& d) {
    size_t i = 0, n = text.size();
    while (i < n && IsBlank(text[i]))
        ++i;
    while (n > i && IsBlank(text[n - 1]))
        --n;
    if (i < n && (text[i] == '+' || text[i] == '-')) d.negative = text[i++] == '-';
    size_t digitCount = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9')
        d.digits += text[i++], ++digitCount;
    d.point = static_cast<int64_t>(d.digits.size());
    if (i < n && text[i] == separator) {
        ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            d.digits += text[i++], ++digitCount;
    }
    if (digitCount == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) expNegative = text[i++] == '-';
        if (i >= n || text[i] < '0' || text[i] > '9') return false;
        int64_t exp = 0;
        while (i < n && text[i] >= '0' && text[i] <= '9') {
            // The exponent stops growing here to avoid overflow, while the loop goes on consuming
            // its digits so that the end-of-text check still works.
            if (exp < 100000000) exp = exp * 10 + (text[i] - '0');
            ++i;
        }
        d.point += expNegative ? -exp : exp;
    }
    if (i != n) return false;
    // Leading zeros carry no value.
    size_t nz = d.digits.find_first_not_of('0');
    if (nz == std::string::npos) {
        // Zero is stored as no digits at all. The sign stays, which lets TryStrToFloat return -0.0
        // for "-0".
        d.digits.clear();
        d.point = 0;
    } else {
        d.digits.erase(0, nz);
        d.point -= static_cast<int64_t>(nz);
        d.digits.erase(d.digits.find_last_not_of('0') + 1);
    }
    return true;
}

enum class Tie { HalfEven, HalfAwayFromZero };

// The magnitude of d rounded to an integer; false when it needs more than 64 bits.
bool RoundToInteger(const Decimal& d, Tie tie, uint64_t& magnitude) {
    magnitude = 0;
    if (d.digits.empty()) return true;
    // The first digit is not zero, so more than 20 integer digits cannot fit in 64 bits. Up to 20
    // fit in the 128-bit value, and the comparison after rounding decides those.
    if (d.point > 20) return false;
    const int64_t len = static_cast<int64_t>(d.digits.size());
    unsigned __int128 value = 0;
    for (int64_t k = 0; k < d.point; ++k)
        value = value * 10 + (k < len ? d.digits[k] - '0' : 0);
    // With a negative point the first decimal is a zero, so nothing rounds up: 0.05 is "5" with
    // point -1, and its 5 must not be taken for a half.
    int64_t firstFrac = d.point < 0 ? -1 : d.point; // index of the first decimal digit, -1: a zero
    bool up = false;
    if (firstFrac >= 0 && firstFrac < len) {
        char c = d.digits[firstFrac];
        bool rest = firstFrac + 1 < len; // digits are trimmed, so any rest is non-zero
        if (c > '5' || (c == '5' && (rest || tie == Tie::HalfAwayFromZero)))
            up = true;
        else if (c == '5')
            up = (value % 2) == 1;
    }
    if (up) ++value;
    if (value > static_cast<unsigned __int128>(UINT64_MAX)) return false;
    magnitude = static_cast<uint64_t>(value);
    return true;
}

bool FitsInt64(bool negative, uint64_t magnitude, int64_t& out) {
    constexpr uint64_t kMax = static_cast<uint64_t>(INT64_MAX);
    // The negative side reaches one further than the positive. Negating in unsigned arithmetic
    // below lets that last magnitude become INT64_MIN without signed overflow.
    if (magnitude > kMax + (negative ? 1 : 0)) return false;
    out = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

[[noreturn]] void NotAFloat(std::string_view text) {
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

} // namespace

std::string FormatFloat(std::string_view pattern, double value, const TFormatSettings& settings) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    if (pattern.empty()) return FloatToStr(value, settings);
    double magnitude = std::fabs(value);
    // The sign travels apart from the magnitude, so the rounder sees no minus and FormatPattern
    // alone decides whether one is shown.
    return FormatPattern(
        pattern, value < 0, [&](int decimals) { return FormatDecimal(magnitude, decimals); }, settings);
}

std::string FormatFloat(std::string_view pattern, double value) {
    return FormatFloat(pattern, value, FormatSettings());
}

std::string FormatCurr(std::string_view pattern, Currency value, const TFormatSettings& settings) {
    if (pattern.empty()) {
        // Up to four decimals, trailing zeros dropped.
        std::string text = FormatMoney(value, 4);
        // Relies on the text having a decimal point, which stops the trimming: "100.0000" becomes
        // "100." and then "100".
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
        size_t point = text.find('.');
        if (point != std::string::npos) text[point] = settings.DecimalSeparator;
        return text;
    }
    auto round = [&](int decimals) {
        // An amount has four decimals, so a pattern asking for more gets zeros appended: 1.5 with
        // six decimals becomes "1.500000". The minus is removed because Render writes the sign.
        std::string text = FormatMoney(value, decimals > 4 ? 4 : decimals);
        if (!text.empty() && text[0] == '-') text.erase(0, 1);
        if (decimals > 4) text.append(decimals - 4, '0');
        return text;
    };
    return FormatPattern(pattern, value.Raw() < 0, round, settings);
}

std::string FormatCurr(std::string_view pattern, Currency value) {
    return FormatCurr(pattern, value, FormatSettings());
}

int64_t Round(double value) {
    if (std::isnan(value) || std::fabs(value) >= 9223372036854775808.0)
        throw ERangeError("Round: value out of range");
    double floor = std::floor(value);
    // Comparing the distance to the floor avoids adding 0.5, which could itself round up for
    // values just below a half. It serves negatives too: -2.5 has floor -3, which is odd, so the
    // result is -2.
    double diff = value - floor;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(floor, 2.0) != 0.0)) floor += 1.0;
    if (floor >= 9223372036854775808.0) throw ERangeError("Round: value out of range");
    return static_cast<int64_t>(floor);
}

bool TryStrToFloat(std::string_view text, double& value, const TFormatSettings& settings) {
    Decimal d;
    if (!ParseDecimal(text, settings.DecimalSeparator, d)) return false;
    if (d.digits.empty()) {
        value = d.negative ? -0.0 : 0.0;
        return true;
    }
    // Rebuilt with "." whatever separator the settings use, because from_chars reads only that;
    // "1,5" in a decimal-comma setting becomes "0.15e1".
    std::string plain = (d.negative ? "-0." : "0.") + d.digits + "e" + std::to_string(d.point);
    double parsed = 0;
    auto res = std::from_chars(plain.data(), plain.data() + plain.size(), parsed);
    if (res.ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow is an error.
        if (d.point > 0) return false;
        parsed = d.negative ? -0.0 : 0.0;
    } else if (res.ec != std::errc()) {
        return false;
    }
    value = parsed;
    return true;
}

bool TryStrToFloat(std::string_view text, double& value) {
    return TryStrToFloat(text, value, FormatSettings());
}

double StrToFloat(std::string_view text, const TFormatSettings& settings) {
    double value = 0;
    if (!TryStrToFloat(text, value, settings)) NotAFloat(text);
    return value;
}

double StrToFloat(std::string_view text) {
    return StrToFloat(text, FormatSettings());
}

double StrToFloatDef(std::string_view text, double fallback) {
    double value = 0;
    return TryStrToFloat(text, value) ? value : fallback;
}

bool TryStrToCurr(std::string_view text, Currency& value, const TFormatSettings& settings) {
    Decimal d;
    if (!ParseDecimal(text, settings.DecimalSeparator, d)) return false;
    // Moves the point four places so that rounding to an integer yields ten-thousandths: "1.23455"
    // becomes 12345.5 and then 12346, an amount of 1.2346.
    d.point += 4;
    uint64_t magnitude = 0;
    int64_t raw = 0;
    if (!RoundToInteger(d, Tie::HalfAwayFromZero, magnitude) || !FitsInt64(d.negative, magnitude, raw))
        return false;
    value = Currency::FromRaw(raw);
    return true;
}

bool TryStrToCurr(std::string_view text, Currency& value) {
    return TryStrToCurr(text, value, FormatSettings());
}

Currency StrToCurr(std::string_view text, const TFormatSettings& settings) {
    Currency value;
    if (!TryStrToCurr(text, value, settings)) NotAFloat(text);
    return value;
}

Currency StrToCurr(std::string_view text) {
    return StrToCurr(text, FormatSettings());
}

Currency StrToCurrDef(std::string_view text, Currency fallback) {
    Currency value;
    return TryStrToCurr(text, value) ? value : fallback;
}

int64_t StrToInt64Round(std::string_view text, const TFormatSettings& settings) {
    Decimal d;
    if (!ParseDecimal(text, settings.DecimalSeparator, d)) NotAFloat(text);
    uint64_t magnitude = 0;
    int64_t out = 0;
    // Text that is a number but too large gets a different exception from text that is no number,
    // so callers can tell the two apart.
    if (!RoundToInteger(d, Tie::HalfEven, magnitude) || !FitsInt64(d.negative, magnitude, out))
        throw ERangeError("'" + std::string(text) + "' is out of range");
    return out;
}

int64_t StrToInt64Round(std::string_view text) {
    return StrToInt64Round(text, FormatSettings());
}

std::string FloatToStr(double value, const TFormatSettings& settings) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    // Catches negative zero as well, which would otherwise print as "-0".
    if (value == 0) return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", value);
    std::string text(buf);
    std::string out;
    size_t e = text.find('E');
    std::string mantissa = text.substr(0, e);
    for (char& c : mantissa)
        if (c == '.') c = settings.DecimalSeparator;
    out = mantissa;
    if (e != std::string::npos) {
        // "1E+20" -> "1E20", "1.5E-07" -> "1.5E-7"
        size_t i = e + 1;
        bool negative = text[i] == '-';
        if (text[i] == '+' || text[i] == '-') ++i;
        // Stops before the last character, so at least one exponent digit remains.
        while (i + 1 < text.size() && text[i] == '0')
            ++i;
        out += negative ? "E-" : "E";
        out += text.substr(i);
    }
    return out;
}

std::string FloatToStr(double value) {
    return FloatToStr(value, FormatSettings());
}

} // namespace rtl
