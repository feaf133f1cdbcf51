// Parsing goes through nlohmann's SAX interface into our own tree. nlohmann hands integers over
// as binary values, so the number lexemes are taken from a scan of the text beforehand: in valid
// JSON the number tokens outside strings come in the same order as the number events.
#include "json/Value.h"

#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "rtl/SysUtils.h"
#include "json/Writer.h"

namespace json {

class ValueBuilder {
public:
    static Value Scalar(Value::Kind kind, std::string text = {}, bool b = false) {
        Value v;
        v.kind_ = kind;
        v.text_ = std::move(text);
        v.bool_ = b;
        return v;
    }
    static Value Container(Value::Kind kind) {
        Value v;
        v.kind_ = kind;
        return v;
    }
    static void Append(Value& array, Value item) { array.items_.push_back(std::move(item)); }
    static std::vector<Member>& MembersOf(Value& object) { return object.members_; }
};

namespace {

constexpr size_t kMaxDepth = 512;

const Value& NullValue() {
    static const Value null;
    return null;
}

const std::vector<Value>& NoItems() {
    static const std::vector<Value> none;
    return none;
}

const std::vector<Member>& NoMembers() {
    static const std::vector<Member> none;
    return none;
}

// Number tokens outside strings, in text order.
std::vector<std::string_view> NumberLexemes(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == '"') {
            for (++i; i < s.size() && s[i] != '"'; ++i)
                if (s[i] == '\\') ++i;
            ++i;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            size_t start = i;
            while (i < s.size() && std::string_view("0123456789+-.eE").find(s[i]) != std::string_view::npos)
                ++i;
            out.push_back(s.substr(start, i - start));
        } else {
            ++i;
        }
    }
    return out;
}

class TreeSax {
public:
    using json = nlohmann::json;

    explicit TreeSax(std::vector<std::string_view> lexemes) : lexemes_(std::move(lexemes)) {}

    bool null() { return Add(ValueBuilder::Scalar(Value::Kind::Null)); }
    bool boolean(bool b) { return Add(ValueBuilder::Scalar(Value::Kind::Bool, {}, b)); }
    bool number_integer(json::number_integer_t) { return AddNumber(); }
    bool number_unsigned(json::number_unsigned_t) { return AddNumber(); }
    bool number_float(json::number_float_t, const json::string_t&) { return AddNumber(); }
    bool string(json::string_t& s) { return Add(ValueBuilder::Scalar(Value::Kind::String, std::move(s))); }
    bool binary(json::binary_t&) { return Fail("binary values are not JSON"); }
    bool start_object(std::size_t) { return Open(Value::Kind::Object); }
    bool key(json::string_t& k) {
        keys_.back() = std::move(k);
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(Value::Kind::Array); }
    bool end_array() { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        return Fail(e.what());
    }

    std::optional<Value> Take() {
        if (!done_ || !error_.empty()) return std::nullopt;
        return std::move(result_);
    }
    const std::string& Error() const { return error_; }

private:
    bool Fail(std::string message) {
        if (error_.empty()) error_ = std::move(message);
        return false;
    }

    bool AddNumber() {
        if (next_ >= lexemes_.size()) return Fail("number token out of step");
        return Add(ValueBuilder::Scalar(Value::Kind::Number, std::string(lexemes_[next_++])));
    }

    bool Add(Value v) {
        if (open_.empty()) {
            result_ = std::move(v);
            done_ = true;
            return true;
        }
        Value& parent = open_.back();
        if (parent.IsArray()) {
            ValueBuilder::Append(parent, std::move(v));
        } else {
            Put(ValueBuilder::MembersOf(parent), index_.back(), std::move(keys_.back()), std::move(v));
        }
        return true;
    }

    // Members by the hash of their names, made once an object grows past a few members:
    // the check for a name written twice then costs the same for every member.
    using TMemberIndex = std::unordered_multimap<size_t, size_t>;
    static constexpr size_t kIndexFrom = 16;

    static void Put(std::vector<Member>& members, TMemberIndex& index, std::string name, Value item) {
        const std::hash<std::string_view> hash;
        if (members.size() < kIndexFrom) {
            for (Member& m : members) {
                if (m.name == name) {
                    m.value = std::move(item);
                    return;
                }
            }
        } else {
            if (index.empty()) {
                index.reserve(members.size() * 2);
                for (size_t i = 0; i < members.size(); ++i)
                    index.emplace(hash(members[i].name), i);
            }
            auto [first, last] = index.equal_range(hash(name));
            for (auto it = first; it != last; ++it) {
                if (members[it->second].name == name) {
                    members[it->second].value = std::move(item);
                    return;
                }
            }
            index.emplace(hash(name), members.size());
        }
        members.push_back(Member{std::move(name), std::move(item)});
    }

    bool Open(Value::Kind kind) {
        if (open_.size() >= kMaxDepth) return Fail("JSON nested too deep");
        open_.push_back(ValueBuilder::Container(kind));
        keys_.emplace_back();
        index_.emplace_back();
        return true;
    }

    bool Close() {
        Value v = std::move(open_.back());
        open_.pop_back();
        keys_.pop_back();
        index_.pop_back();
        return Add(std::move(v));
    }

    std::vector<std::string_view> lexemes_;
    size_t next_ = 0;
    std::vector<Value> open_;
    std::vector<std::string> keys_;
    std::vector<TMemberIndex> index_; // parallel to open_
    Value result_;
    bool done_ = false;
    std::string error_;
};

bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// A decimal number split into its digits (no leading zeros) and the place of the point:
// value = 0.d1d2d3... * 10^point.
struct Decimal {
    bool negative = false;
    std::string digits;
    int64_t point = 0;
};

std::optional<Decimal> ScanDecimal(std::string_view s) {
    s = TrimBlanks(s);
    Decimal d;
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) d.negative = s[i++] == '-';
    bool anyDigit = false;
    int64_t intDigits = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, anyDigit = true) {
        d.digits += s[i];
        ++intDigits;
    }
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, anyDigit = true)
            d.digits += s[i];
    }
    if (!anyDigit) return std::nullopt;
    int64_t exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool negExp = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) negExp = s[i++] == '-';
        bool expDigit = false;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, expDigit = true)
            exponent = std::min<int64_t>(exponent * 10 + (s[i] - '0'), 100000);
        if (!expDigit) return std::nullopt;
        if (negExp) exponent = -exponent;
    }
    if (i != s.size()) return std::nullopt;
    size_t nz = d.digits.find_first_not_of('0');
    if (nz == std::string::npos) {
        d.digits.clear();
        d.point = 0;
        return d;
    }
    d.digits.erase(0, nz);
    d.point = intDigits - static_cast<int64_t>(nz) + exponent;
    d.digits.erase(d.digits.find_last_not_of('0') + 1);
    return d;
}

// Magnitude of value * 10^scale rounded half away from zero; nothing when it does not fit.
std::optional<uint64_t> ScaledMagnitude(const Decimal& d, int scale) {
    if (d.digits.empty()) return 0;
    int64_t keep = d.point + scale; // digits before the rounding place
    if (keep > 20) return std::nullopt;
    if (keep < 0) return 0;
    uint64_t mag = 0;
    for (int64_t k = 0; k < keep; ++k) {
        unsigned digit = k < static_cast<int64_t>(d.digits.size()) ? d.digits[k] - '0' : 0;
        if (mag > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::nullopt;
        mag = mag * 10 + digit;
    }
    if (keep < static_cast<int64_t>(d.digits.size()) && d.digits[keep] >= '5') {
        if (mag == std::numeric_limits<uint64_t>::max()) return std::nullopt;
        ++mag;
    }
    return mag;
}

std::optional<int64_t> SignedScaled(const Decimal& d, int scale) {
    auto mag = ScaledMagnitude(d, scale);
    if (!mag) return std::nullopt;
    constexpr uint64_t kMaxPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (d.negative) {
        if (*mag > kMaxPositive + 1) return std::nullopt;
        return *mag == kMaxPositive + 1 ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(*mag);
    }
    if (*mag > kMaxPositive) return std::nullopt;
    return static_cast<int64_t>(*mag);
}

// Text of a number or a string, the only kinds that can hold a number.
std::optional<std::string_view> NumericSource(const Value& v, const std::string& text) {
    if (!v.IsNumber() && !v.IsString()) return std::nullopt;
    return std::string_view(text);
}

// An integral value without a fraction that fits int64.
std::optional<int64_t> IntegerOf(const Value& v, const std::string& text) {
    auto source = NumericSource(v, text);
    if (!source) return std::nullopt;
    auto d = ScanDecimal(*source);
    if (!d || static_cast<int64_t>(d->digits.size()) > d->point) return std::nullopt;
    return SignedScaled(*d, 0);
}

} // namespace

const Value& Value::operator[](std::string_view name) const {
    for (const Member& m : members_)
        if (m.name == name) return m.value;
    return NullValue();
}

const Value& Value::operator[](size_t index) const {
    return index < items_.size() ? items_[index] : NullValue();
}

bool Value::Has(std::string_view name) const {
    for (const Member& m : members_)
        if (m.name == name) return true;
    return false;
}

size_t Value::Count() const {
    if (kind_ == Kind::Array) return items_.size();
    if (kind_ == Kind::Object) return members_.size();
    return 0;
}

const std::vector<Value>& Value::Items() const {
    return kind_ == Kind::Array ? items_ : NoItems();
}

const std::vector<Member>& Value::Members() const {
    return kind_ == Kind::Object ? members_ : NoMembers();
}

std::string Value::AsText() const {
    switch (kind_) {
    case Kind::Null:
        return {};
    case Kind::Bool:
        return bool_ ? "true" : "false";
    case Kind::Number:
    case Kind::String:
        return text_;
    case Kind::Array:
    case Kind::Object:
        return ToJson();
    }
    return {};
}

rtl::Currency Value::AsCurrency() const {
    auto source = NumericSource(*this, text_);
    if (!source) return {};
    return ParseAmount(*source).value_or(rtl::Currency{});
}

int64_t Value::AsInt64(int64_t fallback) const {
    return IntegerOf(*this, text_).value_or(fallback);
}

int32_t Value::AsInteger(int32_t fallback) const {
    auto v = IntegerOf(*this, text_);
    if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max())
        return fallback;
    return static_cast<int32_t>(*v);
}

double Value::AsDouble() const {
    auto source = NumericSource(*this, text_);
    if (!source || !ScanDecimal(*source)) return 0;
    std::string_view s = TrimBlanks(*source);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double out = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), out);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return 0;
    return out;
}

std::string Value::ToJson() const {
    Writer w;
    w.Insert(*this);
    return w.Text();
}

std::optional<Value> Parse(std::string_view utf8, std::string* error) {
    TreeSax sax(NumberLexemes(utf8));
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(utf8.begin(), utf8.end(), &sax, nlohmann::json::input_format_t::json,
                                       /*strict=*/true, /*ignore_comments=*/false);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
    std::optional<Value> out = ok ? sax.Take() : std::nullopt;
    if (!out && error) *error = sax.Error().empty() ? "not a JSON value" : sax.Error();
    return out;
}

std::optional<Value> Parse(std::u16string_view text, std::string* error) {
    return Parse(std::string_view(rtl::WideToUtf8(text)), error);
}

bool IsValidJson(std::string_view utf8) {
    return Parse(utf8).has_value();
}

bool IsValidJson(std::u16string_view text) {
    return Parse(text).has_value();
}

std::optional<rtl::Currency> ParseAmount(std::string_view text) {
    auto d = ScanDecimal(text);
    if (!d) return std::nullopt;
    auto raw = SignedScaled(*d, 4);
    if (!raw) throw rtl::ERangeError("amount out of range: " + std::string(TrimBlanks(text)));
    return rtl::Currency::FromRaw(*raw);
}

} // namespace json
