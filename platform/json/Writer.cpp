#include "json/Writer.h"

#include <optional>
#include <type_traits>

#include "rtl/SysUtils.h"
#include "json/Value.h"

namespace json {
namespace {

// Length of the well-formed UTF-8 sequence at s[i], or 0.
size_t Utf8SequenceLength(std::string_view s, size_t i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return 0;
    // Masks off the bits that mark the length: 0x1F, 0x0F or 0x07 for two, three or four bytes.
    char32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // The smallest code point that needs each length, indexed by length; anything smaller is an
    // overlong form.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// UTF-8 text, or UTF-16 text that is all ASCII.
template <class Char>
void AppendEscaped(std::string& out, std::basic_string_view<Char> text, Escaping escaping) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<std::make_unsigned_t<Char>>(text[i]);
        if constexpr (sizeof(Char) == 1) {
            if (c >= 0x80) {
                size_t len = Utf8SequenceLength(text, i);
                if (len == 0) throw rtl::EConvertError("invalid UTF-8 in a JSON string");
                out.append(text.substr(i, len));
                i += len;
                continue;
            }
        }
        ++i;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '/':
            out += escaping == Escaping::Full ? "\\/" : "/";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

} // namespace

// The raw value counts ten-thousandths. Decimals are padded to four places and then lose their
// trailing zeros, so 123400 gives 12.34 and 50 gives 0.005, while a whole amount ends in .00.
std::string AmountText(rtl::Currency amount) {
    int64_t raw = amount.Raw();
    bool negative = raw < 0;
    // Negating as unsigned also covers the smallest int64, which has no positive counterpart.
    uint64_t mag = negative ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
    std::string out = negative ? "-" : "";
    out += std::to_string(mag / 10000);
    uint64_t frac = mag % 10000;
    if (frac == 0) return out + ".00";
    std::string decimals = std::to_string(frac);
    decimals.insert(0, 4 - decimals.size(), '0');
    decimals.erase(decimals.find_last_not_of('0') + 1);
    return out + "." + decimals;
}

std::string QuoteString(std::string_view text, Escaping escaping) {
    std::string out;
    out.reserve(text.size() + 2);
    AppendEscaped(out, text, escaping);
    return out;
}

template <class Write> void Writer::EmitWith(Write&& write) {
    // Written in place; a refused text leaves the writer as it was.
    const size_t size = out_.size();
    const std::optional<Frame> frame = open_.empty() ? std::nullopt : std::optional<Frame>(open_.back());
    BeforeValue();
    try {
        write(out_);
    } catch (...) {
        out_.resize(size);
        if (frame) open_.back() = *frame;
        throw;
    }
    if (open_.empty()) done_ = true;
}

// Must run once before each value, as it changes the state: in an array it writes the comma, while
// in an object Key has already done so and only the pending key is used up. It throws before
// changing anything.
void Writer::BeforeValue() {
    if (done_ && open_.empty()) throw rtl::Exception("JSON writer: a second top-level value");
    if (open_.empty()) return;
    Frame& f = open_.back();
    if (f.object) {
        if (!f.keyPending) throw rtl::Exception("JSON writer: a member value without a key");
        f.keyPending = false;
        return;
    }
    if (!f.empty) out_ += ',';
    f.empty = false;
}

void Writer::Open(bool object, char bracket) {
    BeforeValue();
    out_ += bracket;
    open_.push_back(Frame{object});
}

void Writer::Close(bool object, char bracket) {
    // A pending key blocks closing too, so an object cannot end right after a colon. The parent
    // needs no update, because Open already counted this container in it.
    if (open_.empty() || open_.back().object != object || open_.back().keyPending)
        throw rtl::Exception(object ? "JSON writer: EndObject does not close an object"
                                    : "JSON writer: EndArray does not close an array");
    open_.pop_back();
    out_ += bracket;
    if (open_.empty()) done_ = true;
}

Writer& Writer::BeginObject() {
    Open(true, '{');
    return *this;
}

Writer& Writer::EndObject() {
    Close(true, '}');
    return *this;
}

Writer& Writer::BeginArray() {
    Open(false, '[');
    return *this;
}

Writer& Writer::EndArray() {
    Close(false, ']');
    return *this;
}

Writer& Writer::Key(std::string_view name) {
    if (open_.empty() || !open_.back().object || open_.back().keyPending)
        throw rtl::Exception("JSON writer: a key outside an object");
    Frame& f = open_.back();
    const size_t size = out_.size();
    if (!f.empty) out_ += ',';
    try {
        AppendEscaped(out_, name, escaping_);
    } catch (...) {
        out_.resize(size); // a refused key leaves the writer as it was
        throw;
    }
    f.empty = false;
    out_ += ':';
    f.keyPending = true;
    return *this;
}

Writer& Writer::String(std::string_view utf8) {
    EmitWith([&](std::string& out) { AppendEscaped(out, utf8, escaping_); });
    return *this;
}

void Writer::Emit(std::string_view text) {
    BeforeValue();
    out_.append(text);
    // With no container open, this scalar was the whole text, and a further value is refused.
    if (open_.empty()) done_ = true;
}

Writer& Writer::String(std::u16string_view text) {
    // ASCII, as codes and numbers are, is written without a converted copy.
    for (char16_t c : text)
        if (c >= 0x80) return String(std::string_view(rtl::WideToUtf8Strict(text)));
    EmitWith([&](std::string& out) { AppendEscaped(out, text, escaping_); });
    return *this;
}

Writer& Writer::Amount(rtl::Currency amount) {
    Emit(AmountText(amount));
    return *this;
}

Writer& Writer::Integer(int64_t value) {
    Emit(std::to_string(value));
    return *this;
}

Writer& Writer::Bool(bool value) {
    Emit(value ? "true" : "false");
    return *this;
}

Writer& Writer::Null() {
    Emit("null");
    return *this;
}

Writer& Writer::Raw(std::string_view json) {
    // The check comes before Emit, so a refused text leaves the writer as it was. The message
    // quotes at most 64 bytes of it.
    if (!IsValidJson(json)) throw rtl::EConvertError("not a JSON value: " + std::string(json.substr(0, 64)));
    Emit(json);
    return *this;
}

Writer& Writer::Insert(const Value& value) {
    switch (value.GetKind()) {
    case Value::Kind::Null:
        return Null();
    case Value::Kind::Bool:
        return Bool(value.AsBool());
    case Value::Kind::Number:
        // The lexeme goes out unquoted and exactly as read, so long numbers lose no digits.
        Emit(value.AsText());
        return *this;
    case Value::Kind::String:
        return String(std::string_view(value.AsText()));
    case Value::Kind::Array:
        BeginArray();
        for (const Value& item : value.Items())
            Insert(item);
        return EndArray();
    case Value::Kind::Object:
        BeginObject();
        for (const json::Member& m : value.Members())
            Key(m.name).Insert(m.value);
        return EndObject();
    }
    return *this;
}

const std::string& Writer::Text() const {
    // The reference is to the writer's own buffer; copy the text if it must outlive the writer.
    if (!Complete()) throw rtl::Exception("JSON writer: the value is not finished");
    return out_;
}

} // namespace json
