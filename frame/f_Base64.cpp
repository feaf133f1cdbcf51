/*
 * Turns bytes into Base64 text and back, three bytes against four characters, each group passing
 * through a 24-bit number. The decoding table is computed at compile time from the alphabet the
 * encoder indexes, so the two cannot drift apart. Both functions build their result in a local
 * string and move it out only when complete, so a rejected text leaves an empty result.
 */
#include "f_Base64.h"

#include <array>
#include <cstdint>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Indexed by unsigned byte value: 'A' gives 0, '/' gives 63, and -1 marks bytes outside the
// alphabet, '=' among them.
constexpr std::array<int8_t, 256> MakeDecodeTable() {
    std::array<int8_t, 256> table{};
    for (auto& v : table)
        v = -1;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    return table;
}
constexpr std::array<int8_t, 256> kDecode = MakeDecodeTable();

} // namespace

void Base64EncodeString(std::string_view s, std::string& encoded) {
    std::string out;
    out.reserve((s.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= s.size(); i += 3) {
        uint32_t v = static_cast<unsigned char>(s[i]) << 16 | static_cast<unsigned char>(s[i + 1]) << 8 |
                     static_cast<unsigned char>(s[i + 2]);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One byte left gives two characters and "==", two give three and "=": "M" becomes "TQ==",
    // "Ma" becomes "TWE=".
    size_t rest = s.size() - i;
    if (rest > 0) {
        uint32_t v = static_cast<unsigned char>(s[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(s[i + 1]) << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    encoded = std::move(out);
}

// The input must not view decoded, which is cleared before s is read.
void Base64DecodeString(std::string_view s, std::string& decoded) {
    decoded.clear();
    if (s.empty() || s.size() % 4 != 0) return;
    size_t padding = s[s.size() - 2] == '=' ? 2 : (s.back() == '=' ? 1 : 0);
    if (padding == 2 && s.back() != '=') return;
    std::string out;
    out.reserve(s.size() / 4 * 3);
    for (size_t i = 0; i < s.size(); i += 4) {
        bool last = i + 4 == s.size();
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) {
            char c = s[i + k];
            int d = kDecode[static_cast<unsigned char>(c)];
            // Accepts '=' only in the padded tail of the last group: "TWE=" passes with k = 3,
            // while "T===" fails at k = 1.
            bool pad = c == '=' && last && k >= 4 - padding;
            if (d < 0 && !pad) return; // not Base64: nothing rather than half a result
            v = v << 6 | static_cast<uint32_t>(d < 0 ? 0 : d);
        }
        out += static_cast<char>(v >> 16);
        if (!last || padding < 2) out += static_cast<char>((v >> 8) & 0xFF);
        if (!last || padding < 1) out += static_cast<char>(v & 0xFF);
    }
    decoded = std::move(out);
}
