#include "HostDatabaseValue.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "f_BusinessIntf_Text.h"
#include "rtl/SysUtils.h"

namespace host::dbvalue {
namespace {

// Strips spaces and tabs but not line breaks, so "12" followed by a newline is refused by the
// number parsers.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads exactly `count` digits at pos.
bool ReadDigits(std::string_view text, size_t& pos, size_t count, int& value) {
    if (pos + count > text.size()) return false;
    value = 0;
    for (size_t i = 0; i < count; ++i) {
        char c = text[pos + i];
        if (!IsDigit(c)) return false;
        value = value * 10 + (c - '0');
    }
    // The position moves on success alone; after a failure the value may hold part of the digits
    // and must not be used.
    pos += count;
    return true;
}

// Days from 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // January and February count as months 10 and 11 of the year before, which puts the leap day
    // at the end of the counted year. For 1970-01-01 the year becomes 1969, era 4, year of era
    // 369, day of year 306 and day of era 135080; 584388 + 135080 - 719468 gives 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The month must already be within 1 to 12, as it indexes the table. 1900 is not a leap year, 2000
// is.
int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

constexpr int64_t kDaysTo18991230 = 25569; // from 1899-12-30 to 1970-01-01

} // namespace

std::optional<rtl::TDateTime> ParseDateTimeText(std::string_view text) {
    text = Trim(text);
    size_t pos = 0;
    int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
    if (!ReadDigits(text, pos, 4, y)) return std::nullopt;
    if (pos >= text.size() || (text[pos] != '-' && text[pos] != '/')) return std::nullopt;
    char sep = text[pos++];
    // The second separator must equal the first: "2024-01/05" is refused.
    if (!ReadDigits(text, pos, 2, m) || pos >= text.size() || text[pos++] != sep) return std::nullopt;
    if (!ReadDigits(text, pos, 2, d)) return std::nullopt;
    // The month is tested before DaysInMonth is called, and the order of the conditions guarantees
    // it.
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return std::nullopt;
    if (pos < text.size()) {
        if (text[pos] != ' ' && text[pos] != 'T') return std::nullopt;
        ++pos;
        if (!ReadDigits(text, pos, 2, h) || pos >= text.size() || text[pos++] != ':') return std::nullopt;
        if (!ReadDigits(text, pos, 2, n)) return std::nullopt;
        if (pos < text.size()) {
            if (text[pos++] != ':' || !ReadDigits(text, pos, 2, s)) return std::nullopt;
            if (pos < text.size()) {
                // A fraction needs exactly three digits, so ".5" is refused instead of being read
                // as 5 milliseconds.
                if (text[pos++] != '.' || !ReadDigits(text, pos, 3, ms) || pos != text.size())
                    return std::nullopt;
            }
        }
        if (h > 23 || n > 59 || s > 59) return std::nullopt;
    }
    // 1970-01-02 12:00 gives 25570.5. For 1899-12-29 06:00 the date is -1 and the time 0.25, which
    // makes -1.25 and not -0.75.
    double date = static_cast<double>(DaysFromCivil(y, m, d) + kDaysTo18991230);
    double time = ((h * 60.0 + n) * 60.0 + s + ms / 1000.0) / 86400.0;
    // Before 1899-12-30 the time of day counts away from zero, as the date-time type has it.
    return date >= 0 ? date + time : date - time;
}

std::optional<rtl::Currency> ParseAmountText(std::string_view text) {
    text = Trim(text);
    std::string_view body = text;
    bool negative = false;
    if (!body.empty() && (body[0] == '-' || body[0] == '+')) {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    size_t point = body.find('.');
    std::string_view intPart = body.substr(0, point);
    std::string_view frac = point == std::string_view::npos ? std::string_view() : body.substr(point + 1);
    auto allDigits = [](std::string_view t) {
        for (char c : t)
            if (!IsDigit(c)) return false;
        return true;
    };
    // "12." and ".5" pass as plain decimals, a lone sign or point does not. "1e3" takes the
    // floating route and gives 1000.
    if ((intPart.empty() && frac.empty()) || !allDigits(intPart) || !allDigits(frac)) {
        // Not plain decimal text (an exponent, say): read it as a floating value.
        if (auto f = ParseFloatText(text)) return AmountFromDouble(*f);
        return std::nullopt;
    }
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    int64_t raw = 0;
    auto push = [&](int digit) {
        // Tests before multiplying, since signed overflow is undefined. At 922337203685477580 a
        // digit 7 still fits and an 8 does not.
        if (raw > (kMax - digit) / 10) return false;
        raw = raw * 10 + digit;
        return true;
    };
    for (char c : intPart)
        if (!push(c - '0')) return std::nullopt;
    // Pushes four decimals whatever the text has, so the whole number counts ten-thousandths: "7"
    // becomes 70000 and "12.3456" becomes 123456.
    for (size_t i = 0; i < 4; ++i)
        if (!push(i < frac.size() ? frac[i] - '0' : 0)) return std::nullopt;
    // The fifth decimal alone decides the rounding: "1.00005" goes from 10000 to 10001. The sign
    // is applied afterwards, so negative amounts round away from zero as well.
    if (frac.size() > 4 && frac[4] >= '5') {
        if (raw == kMax) return std::nullopt;
        ++raw;
    }
    return rtl::Currency::FromRaw(negative ? -raw : raw);
}

std::optional<int64_t> ParseIntegerText(std::string_view text) {
    text = Trim(text);
    // from_chars takes a minus sign but no plus sign.
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    int64_t value = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "12abc" and "1.5" are no integers here, though
    // IntegerFromText goes on to try the second as a floating value.
    if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> ParseFloatText(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    double value = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    // from_chars also reads "inf" and "nan", which no field kind can use.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

rtl::Currency AmountFromDoubleSlowly(double value) {
    return rtl::Currency::FromDouble(value); // raises for a value that is no amount
}

namespace {

[[noreturn]] void RaiseNotA(std::string_view text, const char* what) {
    throw rtl::EConvertError("'" + std::string(text) + "' is not a valid " + what);
}

} // namespace

rtl::Currency AmountFromText(std::string_view text) {
    if (Trim(text).empty()) return {};
    if (auto amount = ParseAmountText(text)) return *amount;
    RaiseNotA(text, "amount");
}

rtl::TDateTime DateTimeFromText(std::string_view text) {
    if (Trim(text).empty()) return 0;
    if (auto value = ParseDateTimeText(text)) return *value;
    // NaN as the default marks a failed reading; 0 would not do, as it is a valid date.
    const double none = std::numeric_limits<double>::quiet_NaN();
    double value = StrToDateTimeDefEx(Trim(text), none);
    if (std::isnan(value)) RaiseNotA(text, "date and time");
    return value;
}

double FloatFromText(std::string_view text) {
    if (Trim(text).empty()) return 0;
    if (auto value = ParseFloatText(text)) return *value;
    RaiseNotA(text, "floating point value");
}

int32_t IntegerFromText(std::string_view text) {
    if (Trim(text).empty()) return 0;
    if (auto i = ParseIntegerText(text)) return Int32Of(*i);
    // "2.6" gives 3. A whole number too long for 64 bits also arrives here and ends in the range
    // error of RoundedFloat.
    if (auto f = ParseFloatText(text)) return Int32Of(RoundedFloat(*f));
    RaiseNotA(text, "integer value");
}

void RaiseNotInt32(int64_t value) {
    throw rtl::ERangeError(std::to_string(value) + " is not within the range of an integer");
}

int64_t RoundedFloat(double value) {
    // The bound lies a little below 2^63, about 9.22e18, so the cast that follows is defined.
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e18)
        throw rtl::ERangeError(FloatText(value) + " is not within the range of an integer");
    return static_cast<int64_t>(std::round(value));
}

std::string FloatText(double value) {
    char buf[64];
    // Fifteen digits hide binary noise: 0.1 + 0.2 prints as "0.3". The longest such text is under
    // 30 characters, so the buffer cannot run short.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    return std::string(buf, res.ptr);
}

void Utf8ToWideInto(std::string_view bytes, rtl::WideString& out) {
    // Decodes well-formed text in place; anything else goes the careful way, which
    // replaces bad sequences. Codes, numbers and dates are ASCII: sixteen or eight bytes are
    // tested and widened at once, and the last bytes of such a text as the last eight again.
    const size_t size = bytes.size();
    out.resize(size);
    char16_t* const to = out.data();
    const auto* const from = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    bool ascii = true;
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        if (_mm_movemask_epi8(v) != 0) {
            ascii = false;
            break;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 8), _mm_unpackhi_epi8(v, zero));
    }
    // The rest: a block of eight, then the last eight bytes (over some already written).
    if (ascii && size - i >= 8) {
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + i));
        if ((_mm_movemask_epi8(v) & 0xFF) != 0) {
            ascii = false;
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_unpacklo_epi8(v, zero));
            i += 8;
        }
    }
    if (ascii && i < size && size >= 8) {
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + size - 8));
        if ((_mm_movemask_epi8(v) & 0xFF) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + size - 8), _mm_unpacklo_epi8(v, zero));
            i = size;
        }
    }
#else
    while (size - i >= 8) {
        uint64_t word;
        std::memcpy(&word, from + i, sizeof word);
        if (word & 0x8080808080808080ull) break;
        for (int k = 0; k < 8; ++k)
            to[i + k] = static_cast<char16_t>(from[i + k]);
        i += 8;
    }
#endif
    size_t n = i;
    const auto* p = from + i;
    const auto* const end = from + size;
    while (p < end) {
        unsigned c = *p;
        if (c < 0x80) {
            to[n++] = static_cast<char16_t>(c);
            ++p;
        } else if (c >= 0xC2 && c < 0xE0 && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            to[n++] = static_cast<char16_t>(((c & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (c >= 0xE0 && c < 0xF0 && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
            unsigned cp = ((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) break;
            to[n++] = static_cast<char16_t>(cp);
            p += 3;
        } else {
            break;
        }
    }
    if (p != end) {
        out = rtl::Utf8ToWide(bytes);
        return;
    }
    out.resize(n);
}

void WideToUtf8Into(std::u16string_view text, std::string& out) {
    // Units below U+0800 without surrogates are written here; the rest (rare in stored
    // texts, and where lone surrogates are decided) goes through the library's conversion.
    out.resize(text.size() * 3);
    char* to = out.data();
    for (char16_t c : text) {
        if (c < 0x80) {
            *to++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *to++ = static_cast<char>(0xC0 | (c >> 6));
            *to++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0xD800 || c > 0xDFFF) {
            *to++ = static_cast<char>(0xE0 | (c >> 12));
            *to++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *to++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out = rtl::WideToUtf8(text);
            return;
        }
    }
    out.resize(static_cast<size_t>(to - out.data()));
}

void WideToUtf8StrictInto(std::u16string_view text, std::string& out) {
    for (char16_t c : text)
        if (c >= 0xD800 && c <= 0xDFFF) {
            out = rtl::WideToUtf8Strict(text); // pairs are written, a lone one raises
            return;
        }
    WideToUtf8Into(text, out);
}

} // namespace host::dbvalue
