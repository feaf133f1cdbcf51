// UTF-8/UTF-16 by hand (hot path, no locale); the ANSI code page (GB18030) through iconv.
#include "rtl/WideString.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iconv.h>

#include "rtl/SysUtils.h"

namespace rtl {
namespace {

// Replaces what cannot be decoded, and a lone surrogate going the other way. It fits in one UTF-16
// unit or three UTF-8 bytes, so the length bounds of both converters hold for it too.
constexpr char32_t kReplacement = 0xFFFD;

// Decodes the code point at i and moves i past it; i must lie inside s. At least one byte is
// consumed on every path, so callers' loops end. A broken sequence stops at the byte that broke
// it, which is then decoded on its own: E4 followed by "A" gives U+FFFD, then "A".
char32_t DecodeUtf8(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra == 0 || c > 0xF4) {
        ++i;
        return kReplacement;
    }
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // further bytes. E4 BD A0 starts as 4, grows to 0x13D and ends as 0x4F60.
    char32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        if (i + k >= s.size() || (byte(i + k) & 0xC0) != 0x80) {
            i += k;
            return kReplacement;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    i += extra + 1;
    // The smallest value that needs each length. C0 80 would decode to 0, below 0x80, and is
    // rejected as overlong.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
    return cp;
}

// Writes the UTF-8 form of `cp` at `to`; returns the end.
char* PutUtf8(char* to, char32_t cp) {
    // No bounds are checked here: the caller must leave room for up to four bytes.
    if (cp < 0x80) {
        *to++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *to++ = static_cast<char>(0xC0 | (cp >> 6));
        *to++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *to++ = static_cast<char>(0xE0 | (cp >> 12));
        *to++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *to++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *to++ = static_cast<char>(0xF0 | (cp >> 18));
        *to++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *to++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *to++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return to;
}

// One conversion through iconv; unconvertible input is replaced so that text is never lost whole.
std::string Iconv(const char* to, const char* from, std::string_view in, std::string_view substitute) {
    iconv_t cd = iconv_open(to, from);
    // Without a converter the input comes back unchanged, in its source encoding.
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    std::string out;
    out.reserve(in.size() * 2 + 8);
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char buffer[4096];
    while (left > 0) {
        char* dst = buffer;
        size_t room = sizeof buffer;
        size_t rc = iconv(cd, &src, &left, &dst, &room);
        out.append(buffer, dst - buffer);
        if (rc != static_cast<size_t>(-1)) break;
        // Only the buffer was full. iconv has already advanced src and left, so the next turn goes
        // on with an empty buffer.
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL: skip one offending unit and mark it.
        size_t skip = 1;
        // From UTF-8 a whole character is skipped, so it yields one substitute and not one per
        // byte. DecodeUtf8 stops at the end of the text at the latest, so left cannot wrap below
        // zero.
        if (std::string_view(from) == "UTF-8") {
            size_t i = src - in.data();
            DecodeUtf8(in, i);
            skip = i - (src - in.data());
        }
        src += skip;
        left -= skip;
        out += substitute;
    }
    iconv_close(cd);
    return out;
}

} // namespace

WideString Utf8ToWide(std::string_view text) {
    // A UTF-16 unit per byte at most: written in place, then cut to length.
    WideString out(text.size(), u'\0');
    char16_t* to = out.data();
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            *to++ = c;
            ++i;
            continue;
        }
        char32_t cp = DecodeUtf8(text, i);
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 here, which splits into D83D and DE00.
            cp -= 0x10000;
            *to++ = static_cast<char16_t>(0xD800 + (cp >> 10));
            *to++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            *to++ = static_cast<char16_t>(cp);
        }
    }
    out.resize(static_cast<size_t>(to - out.data()));
    return out;
}

std::string WideToUtf8(std::u16string_view text) {
    // Three bytes per UTF-16 unit at most: written in place, then cut to length.
    std::string out(text.size() * 3, '\0');
    char* to = out.data();
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp < 0x80) {
            *to++ = static_cast<char>(cp);
            continue;
        }
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. Two units become four
            // bytes, within the six reserved for them.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        to = PutUtf8(to, cp);
    }
    out.resize(static_cast<size_t>(to - out.data()));
    return out;
}

// Checks the whole text before converting it, so WideToUtf8 then finds nothing to replace. The
// position in the error is a zero-based count of UTF-16 units, not of characters.
std::string WideToUtf8Strict(std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c < 0xD800 || c > 0xDFFF) continue;
        if (c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i;
            continue;
        }
        char code[8];
        std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(c));
        throw EConvertError("text holds a lone surrogate U+" + std::string(code) + " at position " +
                            std::to_string(i) + ", which cannot be sent as UTF-8");
    }
    return WideToUtf8(text);
}

namespace {

// Code page 936 writes the euro sign as the single byte 0x80, GB18030 as A2 E3: the ANSI form
// keeps 936's byte, so that every 936 character has its 936 bytes.
constexpr std::string_view kEuroUtf8 = "\xE2\x82\xAC";

} // namespace

std::string Utf8ToCp936(std::string_view text) {
    bool ascii = true;
    for (char c : text)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return std::string(text);
    std::string out;
    for (size_t from = 0;;) {
        size_t euro = text.find(kEuroUtf8, from);
        out += Iconv("GB18030", "UTF-8", text.substr(from, euro - from), "?");
        if (euro == std::string_view::npos) return out;
        out += '\x80';
        from = euro + kEuroUtf8.size();
    }
}

std::string Cp936ToUtf8(std::string_view bytes) {
    bool ascii = true;
    for (char c : bytes)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return std::string(bytes);
    // A lone 0x80 is the euro sign; elsewhere it can only be the second byte of a pair.
    std::string out;
    size_t run = 0, i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 0x80) {
            out += Iconv("UTF-8", "GB18030", bytes.substr(run, i - run), "\xEF\xBF\xBD");
            out += kEuroUtf8;
            run = ++i;
            continue;
        }
        if (b < 0x80 || i + 1 >= bytes.size()) {
            ++i;
            continue;
        }
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        i += (second >= 0x30 && second <= 0x39) ? 4 : 2;
    }
    out += Iconv("UTF-8", "GB18030", bytes.substr(std::min(run, bytes.size())), "\xEF\xBF\xBD");
    return out;
}

} // namespace rtl
