/*
 * Trims, folds, compares and replaces UTF-8 text and converts between text and integers. The plain
 * routines work byte by byte and change only ASCII letters, so multi-byte characters pass through
 * intact. The Ansi routines and the case-ignoring replace go through UTF-16 and map one unit at a
 * time with WideUpper or WideLower. The integer readers all rest on ParseInteger and differ in
 * range and in how they report failure: false, EConvertError or a fallback value.
 */
#include "rtl/StrUtils.h"

#include "rtl/SysUtils.h"
#include "rtl/WideString.h"

namespace rtl {
namespace {

bool IsBlank(char c) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and trimming
    // would eat into UTF-8 characters.
    return static_cast<unsigned char>(c) <= ' ';
}

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Simple one-to-one case mapping of the scripts a user here meets: Latin, Greek, Cyrillic and
// the full-width Latin letters of Chinese input methods.
char16_t WideUpper(char16_t c) {
    if (c >= u'a' && c <= u'z') return c - 32;
    // 0xF7 is the division sign; subtracting 32 would turn it into the multiplication sign 0xD7.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
    // The capital of this letter lies outside Latin-1, so the fixed distance of 32 does not apply.
    if (c == 0xFF) return 0x178;
    // These ranges pair an even capital with the odd small letter after it, so clearing the lowest
    // bit gives the capital: 0x101 becomes 0x100.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c & ~1;
    // Here the parity is reversed and capitals are odd: 0x13A becomes 0x139.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 0) ? c - 1 : c;
    // Final sigma shares its capital with the ordinary one. It must be caught before the next
    // range, where subtracting 32 would give the unassigned 0x3A2.
    if (c == 0x3C2) return 0x3A3;
    if (c >= 0x3B1 && c <= 0x3C9) return c - 32;
    if (c >= 0x430 && c <= 0x44F) return c - 32;
    // This Cyrillic row lies 80 from its capitals: 0x451 becomes 0x401.
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    if (c >= 0xFF41 && c <= 0xFF5A) return c - 32;
    return c;
}

char16_t WideLower(char16_t c) {
    if (c >= u'A' && c <= u'Z') return c + 32;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
    if (c == 0x178) return 0xFF;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 1) ? c + 1 : c;
    // Capital sigma becomes the ordinary small sigma, 0x3C3, even at the end of a word, so
    // lowering does not undo raising for the final form.
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;
    return c;
}

std::u16string WideUpperCase(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out)
        c = WideUpper(c);
    return out;
}

bool ParseInteger(std::string_view text, int64_t min, int64_t max, int64_t& value) {
    size_t i = 0, n = text.size();
    while (i < n && IsBlank(text[i]))
        ++i;
    while (n > i && IsBlank(text[n - 1]))
        --n;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < n && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Rejects empty or blank text, a lone sign, and a bare "$" or "0x".
    if (i >= n) return false;
    unsigned __int128 mag = 0;
    for (; i < n; ++i) {
        char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0) return false;
        mag = mag * base + digit;
        // Checking after each digit keeps the next multiplication far inside 128 bits, however
        // long the text is. 2^64 itself gets through here but fails the range checks below.
        if (mag > (static_cast<unsigned __int128>(1) << 64)) return false;
    }
    // Hexadecimal texts are bit patterns: $FFFFFFFF is -1 for a 32-bit value.
    if (base == 16 && !negative) {
        // The caller's max selects the width: "$80000000" is INT32_MIN for a 32-bit read but
        // 2147483648 for a 64-bit one. With a minus sign the digits are a plain magnitude instead,
        // so "-$10" is -16.
        if (max == INT32_MAX && mag <= UINT32_MAX) {
            value = static_cast<int32_t>(static_cast<uint32_t>(mag));
            return true;
        }
        if (max == INT64_MAX && mag <= UINT64_MAX) {
            value = static_cast<int64_t>(static_cast<uint64_t>(mag));
            return true;
        }
        return false;
    }
    // Negating in 128 bits lets a magnitude of 2^63 through, so INT64_MIN can be read.
    __int128 signedValue = negative ? -static_cast<__int128>(mag) : static_cast<__int128>(mag);
    if (signedValue < min || signedValue > max) return false;
    value = static_cast<int64_t>(signedValue);
    return true;
}

[[noreturn]] void NotAnInteger(std::string_view text) {
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

} // namespace

std::string Trim(std::string_view text) {
    // TrimRight reads from TrimLeft's temporary string, which lives until the return expression is
    // done; the result is its own copy.
    return TrimRight(TrimLeft(text));
}

std::string TrimLeft(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    return std::string(text.substr(i));
}

std::string TrimRight(std::string_view text) {
    size_t n = text.size();
    while (n > 0 && IsBlank(text[n - 1]))
        --n;
    return std::string(text.substr(0, n));
}

std::string UpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = AsciiUpper(c);
    return out;
}

std::string LowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = AsciiLower(c);
    return out;
}

bool SameText(std::string_view a, std::string_view b) {
    return CompareText(a, b) == 0;
}

int CompareText(std::string_view a, std::string_view b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        // Comparing as unsigned puts non-ASCII bytes after ASCII ones. Because letters are folded
        // to capitals, "_" sorts after them.
        auto x = static_cast<unsigned char>(AsciiUpper(a[i]));
        auto y = static_cast<unsigned char>(AsciiUpper(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    // With a common prefix the shorter text comes first: "ab" against "ABC" gives -1.
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::string AnsiUpperCase(std::string_view text) {
    return WideToUtf8(WideUpperCase(Utf8ToWide(text)));
}

std::string AnsiLowerCase(std::string_view text) {
    std::u16string wide = Utf8ToWide(text);
    for (char16_t& c : wide)
        c = WideLower(c);
    return WideToUtf8(wide);
}

bool AnsiSameText(std::string_view a, std::string_view b) {
    return WideUpperCase(Utf8ToWide(a)) == WideUpperCase(Utf8ToWide(b));
}

std::string StringReplace(std::string_view text, std::string_view from, std::string_view to,
                          TReplaceFlags flags) {
    // An empty pattern would match without advancing, and replacing all would never end.
    if (from.empty()) return std::string(text);
    bool all = (flags & rfReplaceAll) != 0;
    if (!(flags & rfIgnoreCase)) {
        std::string out;
        size_t start = 0;
        while (true) {
            size_t at = text.find(from, start);
            if (at == std::string_view::npos) break;
            out.append(text.substr(start, at - start)).append(to);
            // Resumes after the match in the source text: replacing all "aa" in "aaa" with "b"
            // gives "ba".
            start = at + from.size();
            if (!all) break;
        }
        return out.append(text.substr(start));
    }
    // Letters are compared on UTF-16, where the case mapping keeps every length.
    std::u16string wide = Utf8ToWide(text);
    // The folded copy only locates matches. Output is cut from the unfolded text at the same
    // positions, so unmatched letters keep their case: replacing all "L" in "Hello" with "x" gives
    // "Hexxo".
    std::u16string folded = WideUpperCase(wide);
    std::u16string pattern = WideUpperCase(Utf8ToWide(from));
    std::u16string replacement = Utf8ToWide(to);
    std::u16string out;
    size_t start = 0;
    while (true) {
        size_t at = folded.find(pattern, start);
        if (at == std::u16string::npos) break;
        out.append(wide, start, at - start).append(replacement);
        start = at + pattern.size();
        if (!all) break;
    }
    out.append(wide, start, std::u16string::npos);
    return WideToUtf8(out);
}

std::string IntToStr(int64_t value) {
    return std::to_string(value);
}

bool TryStrToInt(std::string_view text, int32_t& value) {
    int64_t v = 0;
    // Parsing into a local leaves the caller's value untouched on failure.
    if (!ParseInteger(text, INT32_MIN, INT32_MAX, v)) return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool TryStrToInt64(std::string_view text, int64_t& value) {
    return ParseInteger(text, INT64_MIN, INT64_MAX, value);
}

int32_t StrToInt(std::string_view text) {
    int32_t v = 0;
    // The message quotes the text as passed, blanks included.
    if (!TryStrToInt(text, v)) NotAnInteger(text);
    return v;
}

int64_t StrToInt64(std::string_view text) {
    int64_t v = 0;
    if (!TryStrToInt64(text, v)) NotAnInteger(text);
    return v;
}

int32_t StrToIntDef(std::string_view text, int32_t fallback) {
    int32_t v = 0;
    return TryStrToInt(text, v) ? v : fallback;
}

int64_t StrToInt64Def(std::string_view text, int64_t fallback) {
    int64_t v = 0;
    return TryStrToInt64(text, v) ? v : fallback;
}

} // namespace rtl
