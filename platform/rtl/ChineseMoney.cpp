/*
 * Spells an amount in capital numerals by rounding it to fen, cutting the yuan into groups of four
 * digits and reading the groups from the highest down. GroupText spells one group, and
 * MoneyToChinese adds the section names, the zeros between groups and the jiao and fen.
 */
#include "rtl/ChineseMoney.h"

#include <cstdint>
#include <vector>

namespace rtl {
namespace {

constexpr const char16_t* kDigits[] = {u"零", u"壹", u"贰", u"叁", u"肆", u"伍", u"陆", u"柒", u"捌", u"玖"};
constexpr const char16_t* kPlaces[] = {u"", u"拾", u"佰", u"仟"};

// One group of four digits (1 to 9999); zeros inside collapse to one 零, none at the end.
WideString GroupText(uint64_t group) {
    WideString text;
    bool zero = false;
    for (int place = 3; place >= 0; --place) {
        uint64_t divisor = 1;
        for (int i = 0; i < place; ++i)
            divisor *= 10;
        const uint64_t digit = group / divisor % 10;
        if (digit == 0) {
            // Leading zeros leave the flag down and trailing ones are never followed by a digit,
            // so 1005 gives 壹仟零伍 and 1500 gives 壹仟伍佰.
            zero = !text.empty();
            continue;
        }
        if (zero) text += u"零";
        text += kDigits[digit];
        text += kPlaces[place];
        zero = false;
    }
    return text;
}

} // namespace

WideString MoneyToChinese(Currency amount) {
    // Fen, rounded half away from zero from the four decimals.
    const int64_t raw = amount.Raw();
    const bool negative = raw < 0;
    // Negating after the cast gives the right magnitude even for INT64_MIN.
    uint64_t fen = (negative ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw));
    // Raw 10050 (1.0050) becomes 10100 / 100 = 101 fen.
    fen = (fen + 50) / 100;
    const uint64_t yuan = fen / 100;
    const uint64_t jiao = fen / 10 % 10, cent = fen % 10;

    WideString text;
    std::vector<uint64_t> groups;
    for (uint64_t rest = yuan; rest > 0; rest /= 10000)
        groups.push_back(rest % 10000);
    static constexpr const char16_t* kSections[] = {u"", u"万", u"亿", u"万"};
    bool zero = false;
    for (size_t k = groups.size(); k-- > 0;) {
        const uint64_t group = groups[k];
        if (group == 0) {
            zero = !text.empty();
            // An empty group here must still name 亿 after a higher one: 10^12 yuan reads 壹万亿元整.
            if (k == 2 && !text.empty()) text += u"亿";
            continue;
        }
        // A group below 1000 has a leading zero digit, so 10005 reads 壹万零伍.
        if (!text.empty() && (zero || group < 1000)) text += u"零";
        text += GroupText(group);
        text += kSections[k < 4 ? k : 3];
        zero = false;
    }
    if (yuan > 0) text += u"元";
    if (jiao == 0 && cent == 0) {
        text = (yuan == 0 ? WideString(u"零元") : text) + u"整";
    } else {
        // A missing jiao is marked just when yuan precede it: 1.05 ends in 元零伍分, while 0.05 is 伍分.
        if (jiao > 0)
            text += WideString(kDigits[jiao]) + u"角";
        else if (yuan > 0)
            text += u"零";
        if (cent > 0) text += WideString(kDigits[cent]) + u"分";
    }
    return negative ? u"负" + text : text;
}

} // namespace rtl
