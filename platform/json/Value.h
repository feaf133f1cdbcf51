// Tolerant reading of JSON answers: a missing member or null reads as empty text, 0 or an
// empty list, and a number keeps its lexeme, so a 20-digit serial number survives as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/Currency.h"
#include "rtl/WideString.h"

namespace json {

struct Member;

class Value {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };

    Value() = default;

    Kind GetKind() const { return kind_; }
    bool IsNull() const { return kind_ == Kind::Null; }
    bool IsBool() const { return kind_ == Kind::Bool; }
    bool IsNumber() const { return kind_ == Kind::Number; }
    bool IsString() const { return kind_ == Kind::String; }
    bool IsArray() const { return kind_ == Kind::Array; }
    bool IsObject() const { return kind_ == Kind::Object; }

    // A missing member, an index out of range or a lookup on a non-container gives null,
    // so chains like v["data"][0]["code"] never fail.
    const Value& operator[](std::string_view name) const;
    const Value& operator[](size_t index) const;
    bool Has(std::string_view name) const;

    // Elements of an array or members of an object; 0 for anything else.
    size_t Count() const;
    // Empty unless this is an array (resp. an object); members keep their written order.
    const std::vector<Value>& Items() const;
    const std::vector<Member>& Members() const;

    // String: its content; number: its lexeme exactly; bool: "true"/"false"; null: empty;
    // array and object: their compact JSON text.
    std::string AsText() const;
    rtl::WideString AsWide() const;

    // From a number or a (trimmed) decimal text; 0 when null, missing or not a number.
    // Exact decimal arithmetic, rounded half away from zero at the fourth decimal; an amount
    // beyond the Currency range raises rtl::ERangeError rather than turning into 0.
    rtl::Currency AsCurrency() const;
    // An integral number or text within int32 range, else `fallback`.
    int32_t AsInteger(int32_t fallback = 0) const;
    int64_t AsInt64(int64_t fallback = 0) const;
    // A number or decimal text, else 0.
    double AsDouble() const;
    // True only for JSON true.
    bool AsBool() const { return kind_ == Kind::Bool && bool_; }

    // Compact text; numbers are written with their original lexemes.
    std::string ToJson() const;

private:
    friend class ValueBuilder;

    Kind kind_ = Kind::Null;
    bool bool_ = false;
    std::string text_; // string content or number lexeme
    std::vector<Value> items_;
    std::vector<Member> members_;
};

struct Member {
    std::string name;
    Value value;
};

// Nothing when `text` is not a single JSON value (the reason goes to `error` when given).
// A member named twice keeps its first place and its last value.
std::optional<Value> Parse(std::string_view utf8, std::string* error = nullptr);
std::optional<Value> Parse(std::u16string_view text, std::string* error = nullptr);

bool IsValidJson(std::string_view utf8);
bool IsValidJson(std::u16string_view text);

// Decimal text to Currency by the rule of Value::AsCurrency: nothing when `text` is not a
// number; rtl::ERangeError when it is one beyond the Currency range.
std::optional<rtl::Currency> ParseAmount(std::string_view text);

} // namespace json
