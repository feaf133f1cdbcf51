// Parsing is a single strict pass straight into our own tree: the answers of the bureau are read
// on every road, and a general-purpose DOM plus a copy into this tree cost several times more.
#include "json/Value.h"
#include "json/Cursor.h"

#include <charconv>
#include <limits>
#include <unordered_map>

#include "rtl/SysUtils.h"
#include "json/Writer.h"

namespace json {

// Gives the reader and the cursor write access to the fields of a Value. The setters are
// independent: SetKind neither clears nor fills the other fields, so a caller that reuses a Value
// has to empty them itself, as Cursor::Read does.
class ValueBuilder {
public:
    static void SetKind(Value& v, Value::Kind kind) { v.kind_ = kind; }
    static void SetBool(Value& v, bool b) { v.bool_ = b; }
    static std::string& TextOf(Value& v) { return v.text_; }
    static std::vector<Value>& ItemsOf(Value& array) { return array.items_; }
    static std::vector<Member>& MembersOf(Value& object) { return object.members_; }
};

namespace {

// Bounds the recursion of ReadValue, and with it the stack a hostile or broken text can use up.
// Depth counts the containers around a value, so 512 nested arrays are read and the 513th is
// refused. Cursor::Impl::Enter holds its levels to the same number.
constexpr size_t kMaxDepth = 512;

// One shared null for lookups that find nothing. It lives as long as the program, so operator[]
// can return a reference to it and a chain such as v["a"]["b"] ends in null when "a" is missing.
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

// A strict reader of RFC 8259 text straight into the tree: one pass, number lexemes taken as
// they stand, UTF-8 checked as it is copied. A UTF-8 byte order mark before the value is passed over.
class Reader {
public:
    // Only pointers into the text are kept, so the characters have to outlive the reader. The tree
    // itself receives copies and does not depend on them afterwards.
    explicit Reader(std::string_view text)
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

    bool Read(Value& out) {
        if (end_ - p_ >= 3 && std::string_view(p_, 3) == "\xEF\xBB\xBF") p_ += 3;
        SkipBlanks();
        if (!ReadValue(out, 0)) return false;
        SkipBlanks();
        // A NUL ends the text, as it does in a C string buffer handed over whole.
        return p_ == end_ || *p_ == '\0' || Fail("text after the value");
    }
    const std::string& Error() const { return error_; }

    // The steps of Read one at a time, for Cursor.
    void Begin() {
        if (end_ - p_ >= 3 && std::string_view(p_, 3) == "\xEF\xBB\xBF") p_ += 3;
        SkipBlanks();
    }
    // Gives NUL both at the end of the text and at a real NUL character; callers that compare with
    // a bracket or a comma need no end test of their own.
    char Here() const { return p_ == end_ ? '\0' : *p_; }
    // Has no end test: call it only after Here() has matched a character other than NUL.
    void Step() { ++p_; }
    void Blanks() { SkipBlanks(); }
    bool Refuse(const char* what) { return Fail(what); }
    // A member's name and its colon, the cursor then on the value.
    bool MemberName(std::string& name) {
        // The name is appended to what the string already holds, so callers pass an empty one.
        if (AtEnd() || *p_ != '"') return Fail("member name expected");
        if (!ReadString(name)) return false;
        SkipBlanks();
        if (!Expect(':', "':' expected")) return false;
        SkipBlanks();
        return true;
    }
    // The depth is the number of containers already entered, so that the nesting limit covers the
    // cursor's levels and the levels inside this value together.
    bool ReadOne(Value& out, size_t depth) { return ReadValue(out, depth); }
    bool End() {
        SkipBlanks();
        return p_ == end_ || *p_ == '\0' || Fail("text after the value");
    }

private:
    // Returns false so that a caller can report and leave in one statement. The offset counts
    // bytes from the start of the text, a byte order mark included, and tells where reading
    // stopped, which can be just past the offending character.
    bool Fail(const char* what) {
        error_ = "syntax error at byte " + std::to_string(p_ - begin_) + ": " + what;
        return false;
    }
    bool AtEnd() const { return p_ == end_; }
    void SkipBlanks() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }
    bool Expect(char c, const char* what) {
        if (AtEnd() || *p_ != c) return Fail(what);
        ++p_;
        return true;
    }

    // Expects the blanks before the value to be gone and chooses the reader by the first character
    // alone. What follows the value is left to the caller: in "truex" the literal is read, and the
    // x fails as a missing separator or as text after the value.
    bool ReadValue(Value& out, size_t depth) {
        if (AtEnd()) return Fail("value expected");
        switch (*p_) {
        case '{':
        case '[':
            if (depth >= kMaxDepth) return Fail("JSON nested too deep");
            return *p_ == '{' ? ReadObject(out, depth + 1) : ReadArray(out, depth + 1);
        case '"':
            ValueBuilder::SetKind(out, Value::Kind::String);
            return ReadString(ValueBuilder::TextOf(out));
        case 't':
            return ReadLiteral("true", out, Value::Kind::Bool, true);
        case 'f':
            return ReadLiteral("false", out, Value::Kind::Bool, false);
        case 'n':
            return ReadLiteral("null", out, Value::Kind::Null, false);
        default:
            // Anything that starts no other kind lands here, so a stray character such as ']' or
            // ',' is reported as an invalid number.
            return ReadNumber(out);
        }
    }

    // The length is compared first, so that the view over the word does not reach past the end of
    // a text cut short, such as "tru".
    bool ReadLiteral(std::string_view word, Value& out, Value::Kind kind, bool b) {
        if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
            return Fail("invalid literal");
        p_ += word.size();
        ValueBuilder::SetKind(out, kind);
        ValueBuilder::SetBool(out, b);
        return true;
    }

    bool Digits() {
        const char* start = p_;
        while (p_ != end_ && *p_ >= '0' && *p_ <= '9')
            ++p_;
        return p_ != start;
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, kept as written.
    bool ReadNumber(Value& out) {
        const char* start = p_;
        if (*p_ == '-') ++p_;
        if (AtEnd() || *p_ < '0' || *p_ > '9') return Fail("invalid number");
        // A leading zero stands alone. In "01" the number ends after the 0, and the 1 is then
        // refused by the caller as a missing separator or as text after the value.
        if (*p_ == '0')
            ++p_;
        else
            Digits();
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            if (!Digits()) return Fail("invalid number");
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (!Digits()) return Fail("invalid number");
        }
        ValueBuilder::SetKind(out, Value::Kind::Number);
        // The lexeme is stored and not converted, so "1.10" keeps its last zero and long amounts
        // lose no digits to a double. The As... methods convert it when asked.
        ValueBuilder::TextOf(out).assign(start, p_);
        return true;
    }

    static int Hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    bool ReadHex4(char32_t& unit) {
        // The length test covers all four digits at once, which lets the loop advance without
        // looking for the end again.
        if (end_ - p_ < 4) return Fail("invalid \\u escape");
        unit = 0;
        for (int k = 0; k < 4; ++k) {
            const int h = Hex(*p_++);
            if (h < 0) return Fail("invalid \\u escape");
            unit = unit << 4 | static_cast<char32_t>(h);
        }
        return true;
    }
    // Expects a code point that is no surrogate and at most 0x10FFFF; ReadEscape makes sure of
    // both. U+20AC, for example, becomes the three bytes E2 82 AC.
    static void AppendUtf8(std::string& out, char32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    // After the backslash.
    bool ReadEscape(std::string& out) {
        if (AtEnd()) return Fail("unterminated string");
        const char c = *p_++;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out += c;
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'u':
            break;
        default:
            return Fail("invalid escape");
        }
        char32_t cp = 0;
        if (!ReadHex4(cp)) return false;
        // A low surrogate has meaning only after a high one. Letting it through would put bytes
        // into the text that are not valid UTF-8.
        if (cp >= 0xDC00 && cp <= 0xDFFF) return Fail("lone low surrogate");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            char32_t low = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return Fail("lone high surrogate");
            p_ += 2;
            if (!ReadHex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return Fail("lone high surrogate");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(out, cp);
        return true;
    }
    // One well-formed UTF-8 sequence of two to four bytes (no overlong form, no surrogate).
    bool ReadUtf8(std::string& out) {
        const auto byte = [&](ptrdiff_t k) { return static_cast<unsigned char>(p_[k]); };
        const unsigned char c = byte(0);
        int extra = 0;
        unsigned char low = 0x80, high = 0xBF; // range of the second byte
        // Lead bytes 0xC0 and 0xC1 are left out because they could only start overlong forms of
        // ASCII characters.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            // The narrowed second byte is what shuts out the remaining bad forms: after E0 and F0
            // the overlong ones, after ED the surrogates, after F4 the values above U+10FFFF.
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return Fail("invalid UTF-8");
        }
        // The length test has to come first: the bytes after the lead are looked at only once all
        // of them are known to lie inside the text.
        if (end_ - p_ <= extra || byte(1) < low || byte(1) > high) return Fail("invalid UTF-8");
        for (int k = 2; k <= extra; ++k)
            if ((byte(k) & 0xC0) != 0x80) return Fail("invalid UTF-8");
        out.append(p_, static_cast<size_t>(extra) + 1);
        p_ += extra + 1;
        return true;
    }
    // Appends to `out` without clearing it. Each turn of the loop copies a run of plain
    // characters, then deals with the one that ended the run: the closing quote, an escape, a
    // control character or a UTF-8 sequence.
    bool ReadString(std::string& out) {
        ++p_; // the opening quote
        for (;;) {
            // Plain ASCII goes over in runs.
            const char* run = p_;
            while (p_ != end_ && static_cast<unsigned char>(*p_) >= 0x20 &&
                   static_cast<unsigned char>(*p_) < 0x80 && *p_ != '"' && *p_ != '\\')
                ++p_;
            out.append(run, p_);
            if (AtEnd()) return Fail("unterminated string");
            const unsigned char c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c == '\\') {
                ++p_;
                if (!ReadEscape(out)) return false;
            } else if (c < 0x20) {
                return Fail("control character in a string");
            } else if (!ReadUtf8(out)) {
                return false;
            }
        }
    }

    bool ReadArray(Value& out, size_t depth) {
        ValueBuilder::SetKind(out, Value::Kind::Array);
        std::vector<Value>& items = ValueBuilder::ItemsOf(out);
        ++p_;
        SkipBlanks();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        for (;;) {
            // The element is made in the vector first and filled in place, which spares a copy of
            // the subtree. The reference from back() holds during the call because nested values
            // grow vectors of their own, not this one.
            items.emplace_back();
            if (!ReadValue(items.back(), depth)) return false;
            SkipBlanks();
            if (p_ != end_ && *p_ == ',') {
                ++p_;
                // After a comma the loop goes straight to a value, so the trailing comma of "[1,]"
                // is refused.
                SkipBlanks();
                continue;
            }
            return Expect(']', "',' or ']' expected");
        }
    }

    // Members by the hash of their names, made once an object grows past a few members:
    // the check for a name written twice then costs the same for every member.
    using TMemberIndex = std::unordered_multimap<size_t, size_t>;
    // Below this size a plain scan of the names is done. The index is built when the 17th member
    // is placed, from the 16 already there.
    static constexpr size_t kIndexFrom = 16;

    // The place of the member `name`: an earlier one of that name (its value emptied for the
    // new one), else a new member at the end.
    static Value& Place(std::vector<Member>& members, TMemberIndex& index, std::string&& name) {
        const std::hash<std::string_view> hash;
        if (members.size() < kIndexFrom) {
            for (Member& m : members) {
                // The last value wins but keeps the first one's place: {"a":1,"b":2,"a":3} gives a
                // = 3, then b = 2.
                if (m.name == name) return m.value = Value();
            }
        } else {
            if (index.empty()) {
                index.reserve(members.size() * 2);
                // Hashes and positions are stored instead of views of the names, because the names
                // move when the vector grows, while a position stays right as members are only
                // added at the end.
                for (size_t i = 0; i < members.size(); ++i)
                    index.emplace(hash(members[i].name), i);
            }
            const size_t h = hash(name);
            auto [first, last] = index.equal_range(h);
            for (auto it = first; it != last; ++it) {
                // Different names can share a hash, so the name itself decides.
                if (members[it->second].name == name) return members[it->second].value = Value();
            }
            // Has to run before push_back: the size at this moment is the position the new member
            // will take.
            index.emplace(h, members.size());
        }
        members.push_back(Member{std::move(name), Value()});
        // The reference is good until the next member is added; ReadObject fills the value before
        // it calls Place again.
        return members.back().value;
    }

    bool ReadObject(Value& out, size_t depth) {
        ValueBuilder::SetKind(out, Value::Kind::Object);
        std::vector<Member>& members = ValueBuilder::MembersOf(out);
        TMemberIndex index;
        ++p_;
        SkipBlanks();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        for (;;) {
            if (AtEnd() || *p_ != '"') return Fail("member name expected");
            std::string name;
            if (!ReadString(name)) return false;
            SkipBlanks();
            if (!Expect(':', "':' expected")) return false;
            SkipBlanks();
            // `name` is moved from here; the loop makes a fresh string for the next member, which
            // also gives ReadString the empty one it needs.
            if (!ReadValue(Place(members, index, std::move(name)), depth)) return false;
            SkipBlanks();
            if (p_ != end_ && *p_ == ',') {
                ++p_;
                SkipBlanks();
                continue;
            }
            return Expect('}', "',' or '}' expected");
        }
    }

    const char* begin_;
    const char* p_;
    const char* end_;
    std::string error_;
};

// Wider than the blanks of JSON: all control characters count too. Without the cast, bytes from
// 0x80 up would be negative where char is signed and would pass as blanks.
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
    // Zero has no digits and point 0. Otherwise the first and the last digit are both non-zero,
    // and the functions below rely on this to judge size and fraction from the counts alone.
    bool negative = false;
    std::string digits;
    int64_t point = 0;
};

// Takes more than JSON does, since string values come here too: surrounding blanks, a plus sign,
// leading zeros, ".5" and "5." are accepted. Anything left over, such as the comma in "1,000",
// gives nothing.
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
        // The exponent is capped while it is read, so that a long row of digits cannot overflow
        // it.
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
    // Zeros dropped in front move the point. "0012.50" has four integer digits and loses two
    // zeros: digits 125, point 2, which is 0.125 * 10^2. "0.05" gives digit 5, point -1.
    d.point = intDigits - static_cast<int64_t>(nz) + exponent;
    d.digits.erase(d.digits.find_last_not_of('0') + 1);
    return d;
}

// Magnitude of value * 10^scale rounded half away from zero; nothing when it does not fit.
std::optional<uint64_t> ScaledMagnitude(const Decimal& d, int scale) {
    if (d.digits.empty()) return 0;
    // For "12.34565" and scale 4: digits 1234565, point 2, so keep is 6. The first six digits make
    // 123456, and the 5 after them rounds it up to 123457.
    int64_t keep = d.point + scale; // digits before the rounding place
    // The first digit is not zero, so more than 20 digits cannot fit uint64. This also bounds the
    // loop below when the exponent is huge.
    if (keep > 20) return std::nullopt;
    // The first digit then lies at least one place beyond the rounding digit, so the value is
    // below half a unit. With keep equal to 0 the first digit still decides: 0.00005 at scale 4
    // becomes 1.
    if (keep < 0) return 0;
    uint64_t mag = 0;
    for (int64_t k = 0; k < keep; ++k) {
        // Places past the stored digits are the trailing zeros that ScanDecimal cut off, as in
        // 1200, kept as 12 with point 4.
        unsigned digit = k < static_cast<int64_t>(d.digits.size()) ? d.digits[k] - '0' : 0;
        // Tests before multiplying, since unsigned arithmetic would wrap around without a sign of
        // it.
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
        // The magnitude 2^63 exists only as a negative int64. It is returned as the minimum
        // directly, because it cannot be held as a positive int64 and then negated.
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
    // More digits than integer places means a fraction. "12.0" has digits 12 and point 2 and
    // passes, as does "1.5e1" with digits 15 and point 2; "1.5" has point 1 and is refused.
    if (!d || static_cast<int64_t>(d->digits.size()) > d->point) return std::nullopt;
    return SignedScaled(*d, 0);
}

} // namespace

// A linear search, so a caller that needs many members of a large object does better to walk
// Members() once. A missing name and a member that is null look alike here; Has tells them apart.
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

// Iterating is possible whatever the kind: a value that is no array gives a shared empty list.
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

rtl::WideString Value::AsWide() const {
    // Strings and numbers convert their text where it lies.
    if (kind_ == Kind::String || kind_ == Kind::Number) return rtl::Utf8ToWide(text_);
    return rtl::Utf8ToWide(AsText());
}

// Text that is no number, and kinds other than number and string, give zero. A number too large
// for the type is not turned into zero: ParseAmount throws ERangeError and it passes through here.
rtl::Currency Value::AsCurrency() const {
    auto source = NumericSource(*this, text_);
    if (!source) return {};
    return ParseAmount(*source).value_or(rtl::Currency{});
}

// The fallback stands for a wrong kind, text that is no number, a fraction and overflow alike.
// "1e3" is integral and gives 1000.
int64_t Value::AsInt64(int64_t fallback) const {
    return IntegerOf(*this, text_).value_or(fallback);
}

int32_t Value::AsInteger(int32_t fallback) const {
    auto v = IntegerOf(*this, text_);
    // Converted through int64 first, so a value outside int32 yields the fallback instead of being
    // cut to its low bits.
    if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max())
        return fallback;
    return static_cast<int32_t>(*v);
}

double Value::AsDouble() const {
    auto source = NumericSource(*this, text_);
    // ScanDecimal serves as a filter here: from_chars would also take words such as "inf" and
    // "nan".
    if (!source || !ScanDecimal(*source)) return 0;
    std::string_view s = TrimBlanks(*source);
    // from_chars accepts no leading plus, while ScanDecimal does.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double out = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), out);
    // A magnitude outside the range of double is reported in ec and gives 0 as well.
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return 0;
    return out;
}

std::string Value::ToJson() const {
    Writer w;
    w.Insert(*this);
    return w.Text();
}

// The reader fills the optional in place. After a failure the half-built tree is dropped, so
// callers see a whole value or none; `error` is written only on failure.
std::optional<Value> Parse(std::string_view utf8, std::string* error) {
    Reader reader(utf8);
    std::optional<Value> out(std::in_place);
    if (reader.Read(*out)) return out;
    if (error) *error = reader.Error();
    return std::nullopt;
}

std::optional<Value> Parse(std::u16string_view text, std::string* error) {
    // The converted text lives until the call returns, which is enough because the tree holds
    // copies. Byte offsets in an error message count in this UTF-8 form, not in the UTF-16 text
    // passed in.
    return Parse(std::string_view(rtl::WideToUtf8(text)), error);
}

bool IsValidJson(std::string_view utf8) {
    return Parse(utf8).has_value();
}

bool IsValidJson(std::u16string_view text) {
    return Parse(text).has_value();
}

// Two ways to fail: no value for text that is not a number, an exception for a number that does
// not fit. Scale 4 matches the raw unit of Currency, so digits past the fourth decimal are
// rounded.
std::optional<rtl::Currency> ParseAmount(std::string_view text) {
    auto d = ScanDecimal(text);
    if (!d) return std::nullopt;
    auto raw = SignedScaled(*d, 4);
    if (!raw) throw rtl::ERangeError("amount out of range: " + std::string(TrimBlanks(text)));
    return rtl::Currency::FromRaw(*raw);
}

class Cursor::Impl {
public:
    explicit Impl(std::string_view text) : reader(text) { reader.Begin(); }

    // Makes a failure stick. Once `failed` is set, the steps of the cursor return false without
    // touching the text, so a caller may test Failed() once after its loops.
    bool Check(bool ok) {
        if (!ok) failed = true;
        return ok;
    }
    bool Enter(char open, char close) {
        // Another kind of value is no failure: nothing is consumed, and the caller can still read
        // or skip it.
        if (failed || reader.Here() != open) return false;
        if (levels.size() >= kMaxDepth) return Check(reader.Refuse("JSON nested too deep"));
        reader.Step();
        reader.Blanks();
        levels.push_back({close, true});
        return true;
    }
    // Past the separator before the next entry of the container entered last; false at its end.
    bool Next(char close, const char* expected) {
        // A call for the wrong kind of container, or with none entered, returns false without
        // marking a failure.
        if (failed || levels.empty() || levels.back().close != close) return false;
        reader.Blanks();
        TLevel& level = levels.back();
        if (reader.Here() == close) {
            reader.Step();
            levels.pop_back();
            return false;
        }
        // A comma is due before each entry but the first. The previous value therefore has to be
        // read, skipped or entered and left before the next call, or the cursor still stands on it
        // and the comma is missed.
        if (!level.first) {
            if (reader.Here() != ',') return Check(reader.Refuse(expected));
            reader.Step();
            reader.Blanks();
        }
        level.first = false;
        return true;
    }

    struct TLevel {
        // The closing bracket also tells the kind of container, which is how Next checks that it
        // was called for the right one.
        char close;
        bool first;
    };
    Reader reader;
    std::vector<TLevel> levels;
    bool failed = false;
};

// The cursor does not copy the text; the caller keeps it alive and unchanged for as long as the
// cursor is used.
Cursor::Cursor(std::string_view utf8) : impl_(std::make_unique<Impl>(utf8)) {}
Cursor::~Cursor() = default;

Value::Kind Cursor::Peek() {
    if (impl_->failed) return Value::Kind::Null;
    switch (impl_->reader.Here()) {
    case '{':
        return Value::Kind::Object;
    case '[':
        return Value::Kind::Array;
    case '"':
        return Value::Kind::String;
    case 't':
    case 'f':
        return Value::Kind::Bool;
    case 'n':
    case '\0':
        return Value::Kind::Null;
    default:
        // Only a guess from the first character: any other character is called a number here, and
        // a bad one fails when the value is read.
        return Value::Kind::Number;
    }
}

bool Cursor::EnterObject() {
    return impl_->Enter('{', '}');
}

bool Cursor::EnterArray() {
    return impl_->Enter('[', ']');
}

bool Cursor::NextMember(std::string& name) {
    if (!impl_->Next('}', "',' or '}' expected")) return false;
    name.clear();
    // False can mean the end of the object or a syntax error; Failed() tells which.
    return impl_->Check(impl_->reader.MemberName(name));
}

bool Cursor::NextItem() {
    return impl_->Next(']', "',' or ']' expected");
}

bool Cursor::Read(Value& out) {
    // Emptied in place: a value read member after member keeps the room of its text.
    ValueBuilder::SetKind(out, Value::Kind::Null);
    ValueBuilder::SetBool(out, false);
    ValueBuilder::TextOf(out).clear();
    ValueBuilder::ItemsOf(out).clear();
    ValueBuilder::MembersOf(out).clear();
    if (impl_->failed) return false;
    // After a failure `out` may hold the part read so far, so use it only when this returns true.
    return impl_->Check(impl_->reader.ReadOne(out, impl_->levels.size()));
}

bool Cursor::Skip() {
    // Builds the value and throws it away, which is what gives skipped parts the same checks as
    // parts that are read.
    Value passed;
    return Read(passed);
}

bool Cursor::Finish() {
    // With a container still open the answer is false, but the cursor is not marked as failed and
    // Error() stays as it was.
    if (impl_->failed || !impl_->levels.empty()) return false;
    return impl_->Check(impl_->reader.End());
}

bool Cursor::Failed() const {
    return impl_->failed;
}

const std::string& Cursor::Error() const {
    return impl_->reader.Error();
}

} // namespace json
