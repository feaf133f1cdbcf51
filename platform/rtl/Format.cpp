/*
 * Expands a format string by copying literal text and replacing each directive with a converted,
 * padded argument. Format makes one left-to-right scan, fills a Spec per directive and moves a
 * single cursor through the argument list, which index prefixes can reposition and "*" also
 * advances. Convert picks a helper by type letter, and the helper checks which alternative the
 * variant holds. A mismatch or a missing argument ends in Invalid, whose exception discards the
 * partial output. FormatW runs the same scan on UTF-8 and widens the result.
 */
#include "rtl/Format.h"

#include <cstdio>
#include <vector>

#include "rtl/SysUtils.h"

namespace rtl {
namespace {

// A width or precision of -1 means "not given", which differs from 0: "%f" shows two decimals,
// "%.0f" none.
struct Spec {
    bool left = false;
    int width = -1;
    int precision = -1;
    char type = 0;
};

[[noreturn]] void Invalid(std::string_view fmt) {
    throw EConvertError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
}

// Skips UTF-8 continuation bytes (10xxxxxx), so a three-byte Chinese character counts as one
// position of width.
size_t CodePoints(const std::string& s) {
    size_t n = 0;
    for (char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

std::string TruncateCodePoints(const std::string& s, size_t count) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // The counter moves only on lead bytes, so the cut never splits a character: with count 2,
        // "a中b" is cut at byte 4 and gives "a中".
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && n++ == count) return s.substr(0, i);
    }
    return s;
}

std::string Pad(std::string text, const Spec& spec) {
    size_t len = CodePoints(text);
    // The sign test must come first, since -1 cast to size_t would be a huge width. Width is a
    // minimum, so longer text passes uncut.
    if (spec.width < 0 || len >= static_cast<size_t>(spec.width)) return text;
    std::string fill(spec.width - len, ' ');
    return spec.left ? text + fill : fill + text;
}

std::string Integer(int64_t v, const Spec& spec) {
    bool negative = v < 0;
    // Negating as unsigned also works for INT64_MIN, whose magnitude does not fit in int64_t.
    uint64_t mag = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    std::string digits = std::to_string(mag);
    // Precision is a minimum digit count that leaves out the sign: -5 with "%.3d" becomes "-005".
    if (spec.precision > 0 && digits.size() < static_cast<size_t>(spec.precision))
        digits.insert(0, spec.precision - digits.size(), '0');
    return negative ? "-" + digits : digits;
}

std::string Hex(int64_t v, const Spec& spec) {
    char buf[32];
    // Negative values print as 64-bit two's complement, so even an int -1 gives sixteen f digits.
    std::snprintf(buf, sizeof buf, spec.type == 'X' ? "%llX" : "%llx",
                  static_cast<unsigned long long>(static_cast<uint64_t>(v)));
    std::string digits(buf);
    if (spec.precision > 0 && digits.size() < static_cast<size_t>(spec.precision))
        digits.insert(0, spec.precision - digits.size(), '0');
    return digits;
}

std::string Float(const FormatArg::Value& v, const Spec& spec, std::string_view fmt) {
    int decimals = spec.precision < 0 ? 2 : spec.precision;
    bool thousands = spec.type == 'n';
    if (auto* c = std::get_if<Currency>(&v)) {
        // Up to four decimals the Currency is formatted directly; only longer requests go through
        // double.
        if (decimals <= 4) return FormatMoney(*c, decimals, thousands);
        return FormatDecimal(c->ToDouble(), decimals, thousands);
    }
    // Integers are not widened to double here: "%f" with the int 5 ends in Invalid.
    if (auto* d = std::get_if<double>(&v)) return FormatDecimal(*d, decimals, thousands);
    Invalid(fmt);
}

std::string Scientific(const FormatArg::Value& v, const Spec& spec, std::string_view fmt) {
    double d = 0;
    if (auto* c = std::get_if<Currency>(&v))
        d = c->ToDouble();
    else if (auto* p = std::get_if<double>(&v))
        d = *p;
    else
        Invalid(fmt);
    char buf[64];
    if (spec.type == 'e') {
        // Precision counts digits after the point for E but significant digits for G, so the
        // defaults 14 and 15 both show up to 15 significant digits.
        std::snprintf(buf, sizeof buf, "%.*E", spec.precision < 0 ? 14 : spec.precision, d);
    } else {
        std::snprintf(buf, sizeof buf, "%.*G", spec.precision < 0 ? 15 : spec.precision, d);
    }
    return buf;
}

std::string Text(const FormatArg::Value& v, const Spec& spec, std::string_view fmt) {
    std::string s;
    if (auto* n = std::get_if<std::string>(&v))
        s = *n;
    else if (auto* w = std::get_if<WideString>(&v))
        s = WideToUtf8(*w);
    else
        Invalid(fmt);
    if (spec.precision >= 0) s = TruncateCodePoints(s, spec.precision);
    return s;
}

std::string Convert(const FormatArg::Value& v, const Spec& spec, std::string_view fmt) {
    switch (spec.type) {
    case 'd':
    case 'u':
        // For 'u' only the low 32 bits are kept, so -1 prints as 4294967295.
        if (auto* i = std::get_if<int64_t>(&v))
            return Integer(spec.type == 'u' ? static_cast<uint32_t>(*i) : *i, spec);
        // Invalid never returns, so control cannot fall into the next case.
        Invalid(fmt);
    case 'x':
    case 'X':
        if (auto* i = std::get_if<int64_t>(&v)) return Hex(*i, spec);
        Invalid(fmt);
    case 'f':
    case 'n':
        return Float(v, spec, fmt);
    case 'e':
    case 'g':
        return Scientific(v, spec, fmt);
    case 's':
        return Text(v, spec, fmt);
    default:
        Invalid(fmt);
    }
}

// Reads a number or "*" (taken from the arguments) at fmt[i].
int ReadNumber(std::string_view fmt, size_t& i, const std::vector<const FormatArg*>& args, size_t& next) {
    if (i < fmt.size() && fmt[i] == '*') {
        ++i;
        if (next >= args.size()) Invalid(fmt);
        auto* n = std::get_if<int64_t>(&args[next++]->value());
        if (!n) Invalid(fmt);
        return static_cast<int>(*n);
    }
    // Stays -1 when there are no digits, and then i has not moved; callers rely on this to tell an
    // absent number from 0.
    int value = -1;
    while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9')
        value = (value < 0 ? 0 : value * 10) + (fmt[i++] - '0');
    return value;
}

} // namespace

std::string Format(std::string_view fmt, std::initializer_list<FormatArg> argList) {
    std::vector<const FormatArg*> args;
    for (auto& a : argList)
        args.push_back(&a);
    std::string out;
    out.reserve(fmt.size() + 16);
    size_t next = 0;
    for (size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != '%') {
            out += fmt[i];
            continue;
        }
        if (++i >= fmt.size()) Invalid(fmt);
        if (fmt[i] == '%') {
            out += '%';
            continue;
        }
        Spec spec;
        // Leading digits may be an index or a width, and only a following ":" tells. "%5d" is
        // therefore rewound and its 5 read again as the width.
        size_t mark = i;
        int n = ReadNumber(fmt, i, args, next);
        if (i < fmt.size() && fmt[i] == ':') {
            // The index is zero-based and moves the cursor for later directives too: "%1:s %s"
            // prints the second and third arguments.
            next = static_cast<size_t>(n < 0 ? 0 : n);
            ++i;
        } else {
            i = mark;
        }
        if (i < fmt.size() && fmt[i] == '-') {
            spec.left = true;
            ++i;
        }
        spec.width = ReadNumber(fmt, i, args, next);
        if (i < fmt.size() && fmt[i] == '.') {
            ++i;
            spec.precision = ReadNumber(fmt, i, args, next);
            // A "." without digits counts as precision 0, not as the default.
            if (spec.precision < 0) spec.precision = 0;
        }
        if (i >= fmt.size()) Invalid(fmt);
        char t = fmt[i];
        // Type letters ignore case except 'X', which must survive because Hex uses it to choose
        // capital digits.
        spec.type = (t >= 'A' && t <= 'Z' && t != 'X') ? static_cast<char>(t - 'A' + 'a') : t;
        if (next >= args.size()) Invalid(fmt);
        out += Pad(Convert(args[next++]->value(), spec, fmt), spec);
    }
    return out;
}

WideString FormatW(std::u16string_view fmt, std::initializer_list<FormatArg> args) {
    return Utf8ToWide(Format(WideToUtf8(fmt), args));
}

} // namespace rtl
