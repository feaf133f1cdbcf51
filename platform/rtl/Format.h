// Format in the manner of the original run-time library: "%" [index ":"] ["-"] [width]
// ["." precision] type, with the types d u x X s f n e g and "%%". %f and %n default to two
// decimals; %n groups thousands. A directive that does not fit its argument raises EConvertError.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

#include "rtl/Currency.h"
#include "rtl/WideString.h"

namespace rtl {

class FormatArg {
public:
    using Value = std::variant<int64_t, double, Currency, std::string, WideString>;

    FormatArg(int v) : value_(int64_t{v}) {}
    FormatArg(unsigned v) : value_(int64_t{v}) {}
    FormatArg(long v) : value_(int64_t{v}) {}
    FormatArg(long long v) : value_(int64_t{v}) {}
    FormatArg(unsigned long v) : value_(static_cast<int64_t>(v)) {}
    FormatArg(double v) : value_(v) {}
    FormatArg(Currency v) : value_(v) {}
    FormatArg(const char* v) : value_(std::string(v ? v : "")) {}
    FormatArg(std::string_view v) : value_(std::string(v)) {}
    FormatArg(const std::string& v) : value_(v) {}
    FormatArg(const WideString& v) : value_(v) {}
    FormatArg(const char16_t* v) : value_(WideString(v ? v : u"")) {}

    const Value& value() const { return value_; }

private:
    Value value_;
};

std::string Format(std::string_view fmt, std::initializer_list<FormatArg> args);
WideString FormatW(std::u16string_view fmt, std::initializer_list<FormatArg> args);

} // namespace rtl
