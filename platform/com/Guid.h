// Interface identifiers. Text form: upper-case hexadecimal groups in braces.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace com {

struct TGUID {
    uint32_t D1 = 0;
    uint16_t D2 = 0;
    uint16_t D3 = 0;
    uint8_t D4[8] = {};

    friend constexpr bool operator==(const TGUID& a, const TGUID& b) {
        if (a.D1 != b.D1 || a.D2 != b.D2 || a.D3 != b.D3) return false;
        for (int i = 0; i < 8; ++i)
            if (a.D4[i] != b.D4[i]) return false;
        return true;
    }
};

namespace detail {
constexpr int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; ok is false for any other shape.
constexpr TGUID ParseGuid(std::string_view s, bool& ok) {
    TGUID g{};
    ok = false;
    if (s.size() != 38 || s[0] != '{' || s[37] != '}') return g;
    for (int dash : {9, 14, 19, 24})
        if (s[dash] != '-') return g;
    auto hex = [&](int from, int count, uint64_t& out) {
        out = 0;
        for (int i = 0; i < count; ++i) {
            int v = HexValue(s[from + i]);
            if (v < 0) return false;
            out = out * 16 + v;
        }
        return true;
    };
    uint64_t v = 0;
    if (!hex(1, 8, v)) return g;
    g.D1 = static_cast<uint32_t>(v);
    if (!hex(10, 4, v)) return g;
    g.D2 = static_cast<uint16_t>(v);
    if (!hex(15, 4, v)) return g;
    g.D3 = static_cast<uint16_t>(v);
    constexpr int offsets[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!hex(offsets[i], 2, v)) return g;
        g.D4[i] = static_cast<uint8_t>(v);
    }
    ok = true;
    return g;
}
} // namespace detail

// For identifiers written in the source; a malformed literal fails to compile.
consteval TGUID MakeGuid(const char* text) {
    bool ok = false;
    TGUID g = detail::ParseGuid(std::string_view(text), ok);
    if (!ok) throw "malformed GUID literal";
    return g;
}

// Raises rtl::EConvertError for text that is not a GUID.
TGUID StringToGUID(std::string_view text);
TGUID StringToGUID(std::u16string_view text);
std::string GUIDToString(const TGUID& guid);
std::u16string GUIDToWideString(const TGUID& guid);

} // namespace com
