// Compact JSON text for request bodies, byte for byte: members in the order written, no blanks,
// amounts from Currency as decimal numbers, and the string escaping the bureau expects.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/Currency.h"

namespace json {

class Value;

enum class Escaping {
    // Quote, backslash and slash escaped ("\/"): the form of the bodies built as JSON.
    Full,
    // Quote and backslash only: the bodies that are put together as plain text.
    QuoteAndBackslash,
};
// In both forms U+0000 is written as \u0000 and the other characters below U+0020 as \b \f \n
// \r \t or \u00XX, since raw ones make invalid JSON; every other character is written raw.

// The number text of an amount: a point, two decimals for a whole amount (100.00), else the
// decimals it needs, at most four (1234.5, 0.0001), and "-" when negative.
std::string AmountText(rtl::Currency amount);

// `text` (UTF-8) as a JSON string with its quotes. Invalid UTF-8 raises rtl::EConvertError.
std::string QuoteString(std::string_view text, Escaping escaping = Escaping::Full);

// Builds one JSON value. Misuse (a value without a key in an object, unbalanced ends, asking
// for the text of an unfinished value) raises rtl::Exception, so a broken body is never sent.
class Writer {
public:
    explicit Writer(Escaping escaping = Escaping::Full) : escaping_(escaping) {}

    Writer& BeginObject();
    Writer& EndObject();
    Writer& BeginArray();
    Writer& EndArray();
    Writer& Key(std::string_view name);

    Writer& String(std::string_view utf8);
    Writer& String(std::u16string_view text);
    Writer& Amount(rtl::Currency amount);
    Writer& Integer(int64_t value);
    Writer& Bool(bool value);
    Writer& Null();
    // An already-built JSON value, inserted unchanged; text that is not one JSON value
    // raises rtl::EConvertError.
    Writer& Raw(std::string_view json);
    // A parsed value, written compact with its number lexemes and this writer's escaping.
    Writer& Insert(const Value& value);

    // Key and string value in one step.
    Writer& Member(std::string_view name, std::string_view utf8) { return Key(name).String(utf8); }
    Writer& Member(std::string_view name, std::u16string_view text) { return Key(name).String(text); }

    bool Complete() const { return done_ && open_.empty(); }
    // The finished text (UTF-8).
    const std::string& Text() const;

private:
    struct Frame {
        bool object;
        bool empty = true;
        bool keyPending = false;
    };

    void BeforeValue();
    void Emit(std::string_view text);
    // A value written straight into the text by write(text).
    template <class Write> void EmitWith(Write&& write);
    void Open(bool object, char bracket);
    void Close(bool object, char bracket);

    Escaping escaping_;
    std::string out_;
    std::vector<Frame> open_;
    bool done_ = false;
};

} // namespace json
