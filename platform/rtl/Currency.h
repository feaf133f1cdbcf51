// Currency: a fixed-point amount in units of 1/10000, as the original's Currency type.
// Money text is made here and only here, from the integer, independent of any locale.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace rtl {

class Currency {
public:
    static constexpr int64_t kScale = 10000;

    constexpr Currency() = default;
    static constexpr Currency FromRaw(int64_t raw) {
        Currency c;
        c.raw_ = raw;
        return c;
    }
    // The largest whole amount; one more unit no longer fits in 64 bits of 1/10000.
    static constexpr int64_t kMaxUnits = INT64_MAX / kScale;

    // Rounds the decimal value of d half away from zero at the fourth decimal. NaN raises
    // the conversion error, infinities and values outside the range the range error.
    static Currency FromDouble(double d);
    // Raises the range error outside -kMaxUnits .. kMaxUnits.
    static Currency FromInt(int64_t units);

    constexpr int64_t Raw() const { return raw_; }
    double ToDouble() const { return static_cast<double>(raw_) / kScale; }

    constexpr Currency operator-() const { return FromRaw(-raw_); }
    constexpr Currency operator+(Currency o) const { return FromRaw(raw_ + o.raw_); }
    constexpr Currency operator-(Currency o) const { return FromRaw(raw_ - o.raw_); }
    Currency& operator+=(Currency o) {
        raw_ += o.raw_;
        return *this;
    }
    Currency& operator-=(Currency o) {
        raw_ -= o.raw_;
        return *this;
    }
    constexpr auto operator<=>(const Currency&) const = default;

private:
    int64_t raw_ = 0;
};

// Fixed text with `decimals` decimals (0-4), rounded half away from zero; optional ","
// thousands separators. 1234.5 with 2 gives "1234.50".
std::string FormatMoney(Currency value, int decimals = 2, bool thousands = false);

// The shortest general text of an amount: four decimals at most, no trailing zeros and no
// point for a whole amount ("1234.5", "12", "-0.0001").
std::string CurrToStr(Currency value);

// The same rule for a double: the shortest decimal text that reads back as `value` is
// rounded, so 2.675 gives "2.68" and 12.345 gives "12.35" (the decimal value, not the
// binary one).
std::string FormatDecimal(double value, int decimals, bool thousands = false);

// Rounds decimal digits half away from zero. `digits` holds only 0-9 and has `intDigits`
// digits before the point; the result has exactly `decimals` decimals.
std::string RoundDecimalText(bool negative, std::string digits, int intDigits, int decimals, bool thousands);

} // namespace rtl
