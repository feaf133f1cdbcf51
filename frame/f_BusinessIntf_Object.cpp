/*
 * Gives business objects access to their properties by index, by name or by a dotted path through
 * sub-objects, using tables of getters and setters kept per class. A read takes a TPropValue from
 * the getter and turns it into text by the property's type; a write parses the text by the same
 * type and hands the value to the setter. AssignFrom skips the text and carries values between
 * objects as TVar, matched by property name. The flat property list is built on first use and
 * serves the later calls. The writing slots do not raise: they log a failure and keep its message
 * for GetLastRefusal, which a caller has to ask for.
 */
#include "f_BusinessIntf_Object.h"

#include <exception>
#include <optional>
#include <vector>

#include "f_BusinessIntf_Guard.h"
#include "f_BusinessIntf_Log.h"
#include "f_BusinessIntf_Text.h"
#include "rtl/Currency.h"
#include "rtl/DateFormat.h"
#include "rtl/DateTime.h"
#include "rtl/FloatFormat.h"
#include "rtl/Format.h"
#include "rtl/StrUtils.h"

// The root of the class chain: its nil parent ends the walk in EnsurePropList. It adds no
// properties and has no constructors to call through a class reference.
const TMetaClass TBusinessObject::QorClass_{"TBusinessObject", nullptr, nullptr, nullptr, nullptr};

namespace {

using enum TTypeKind;

// Floats that the type's name makes dates, times or amounts, tested in this order.
enum class FloatName { Date, Time, DateTime, Currency, Other };

// The type's name decides, not its storage, so a float type under another name, such as Double, is
// handled as a plain number and gets the amount format.
FloatName FloatNameOf(const TTypeInfo& type) {
    if (rtl::SameText(type.Name, "TDate")) return FloatName::Date;
    if (rtl::SameText(type.Name, "TTime")) return FloatName::Time;
    if (rtl::SameText(type.Name, "TDateTime")) return FloatName::DateTime;
    if (rtl::SameText(type.Name, "Currency")) return FloatName::Currency;
    return FloatName::Other;
}

// Recognised by name as well: an enumeration called anything else gets the general treatment, even
// with FALSE and TRUE as its members.
bool IsBoolean(const TTypeInfo& type) {
    return type.Kind == tkEnumeration && rtl::SameText(type.Name, "BOOLEAN");
}
bool IsTriState(const TTypeInfo& type) {
    return type.Kind == tkEnumeration && rtl::SameText(type.Name, "TRISTATE");
}

// Characters and strings share one code, while floats are split by name, so a caller can tell a
// date from an amount without knowing the type.
int32_t KindCode(const TTypeInfo& type) {
    switch (type.Kind) {
    case tkInteger:
        return PropertyKind::Integer;
    case tkChar:
    case tkWChar:
    case tkString:
    case tkLString:
    case tkWString:
        return PropertyKind::Text;
    case tkFloat:
        switch (FloatNameOf(type)) {
        case FloatName::Date:
            return PropertyKind::Date;
        case FloatName::Time:
            return PropertyKind::Time;
        case FloatName::DateTime:
            return PropertyKind::DateTime;
        case FloatName::Currency:
            return PropertyKind::Currency;
        case FloatName::Other:
            return PropertyKind::Float;
        }
        return PropertyKind::Float;
    case tkEnumeration:
        return PropertyKind::Enumeration;
    case tkSet:
        return PropertyKind::Set;
    case tkClass:
        return PropertyKind::Object;
    case tkMethod:
        return PropertyKind::Method;
    case tkArray:
        return PropertyKind::Array;
    case tkVariant:
        return PropertyKind::Variant;
    case tkRecord:
        return PropertyKind::Record;
    case tkInterface:
        return PropertyKind::Interface;
    case tkInt64:
        return PropertyKind::Int64;
    case tkDynArray:
        return PropertyKind::DynArray;
    case tkUnknown:
        break;
    }
    return PropertyKind::Other;
}

const char* EnumName(const TTypeInfo& type, int64_t ordinal) {
    // Names starts at MinValue, not at zero: with MinValue -1, ordinal 0 is Names[1]. The range
    // check must come first, as the table has no entry outside it.
    if (!type.Names || ordinal < type.MinValue || ordinal > type.MaxValue) return nullptr;
    return type.Names[ordinal - type.MinValue];
}

// The inverse of EnumName. Letter case does not matter, and the lowest ordinal wins if two names
// match.
std::optional<int64_t> EnumValue(const TTypeInfo& type, std::string_view name) {
    if (!type.Names) return std::nullopt;
    for (int64_t v = type.MinValue; v <= type.MaxValue; ++v)
        if (rtl::SameText(type.Names[v - type.MinValue], name)) return v;
    return std::nullopt;
}

// Bit n stands for the element at MinValue + n. With elements A, B and C, bits 5 (binary 101) give
// "A,C"; an empty set gives an empty text, and a bit without a name is written as its number.
std::string SetText(const TTypeInfo& type, int64_t bits) {
    std::string text;
    const TTypeInfo* element = type.ElementType;
    for (int n = 0; n < 32; ++n) {
        if (!((bits >> n) & 1)) continue;
        const char* name = element ? EnumName(*element, element->MinValue + n) : nullptr;
        if (!text.empty()) text += ',';
        text += name ? name : std::to_string(n);
    }
    return text;
}

[[noreturn]] void RaiseRangeError() {
    throw rtl::ERangeError("Range check error");
}

// Both ends of the type's range are allowed. Callers rely on the raise to keep a bad value from
// reaching a setter.
int64_t Ranged(const TTypeInfo& type, int64_t value) {
    if (value < type.MinValue || value > type.MaxValue) RaiseRangeError();
    return value;
}

bool IsDigits(std::string_view text) {
    // One leading sign is accepted; a sign with nothing after it does not count as a number.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// A number taken to the nearest integer, halves to the even neighbour. Whole numbers are
// read exactly, so the ends of the 64-bit range stay exact.
int64_t RoundedNumber(std::string_view text) {
    std::string trimmed = rtl::Trim(text);
    if (IsDigits(trimmed)) {
        int64_t value = 0;
        if (rtl::TryStrToInt64(trimmed, value)) return value;
        // Digits that do not fit 64 bits stop here instead of going on to the rounding read, so
        // SetPropertyValueText reports the value as too large or too small and not as badly
        // written.
        RaiseRangeError();
    }
    return rtl::StrToInt64Round(text);
}

std::string Without(std::string text, std::string_view what) {
    // The search starts again from the beginning after each removal. The text to remove must not
    // be empty, because an empty one is found at once every time and the loop would not end.
    for (size_t at; (at = text.find(what)) != std::string::npos;)
        text.erase(at, what.size());
    return text;
}

int64_t EnumerationFromText(const TTypeInfo& type, std::string_view text) {
    // A boolean takes 1, 0 and the two words; other text has to be a number within the type's
    // range, so an unknown word fails in the number reading.
    if (IsBoolean(type)) {
        if (rtl::SameText(text, "1") || rtl::SameText(text, "TRUE")) return 1;
        if (rtl::SameText(text, "0") || rtl::SameText(text, "FALSE")) return 0;
        return Ranged(type, RoundedNumber(text));
    }
    // The three words have fixed ordinals and need no name table. Other text goes on to the
    // general rule below.
    if (IsTriState(type)) {
        if (rtl::SameText(text, "ALL")) return -1;
        if (rtl::SameText(text, "NO")) return 0;
        if (rtl::SameText(text, "YES")) return 1;
    }
    int64_t number = 0;
    // A number within range is taken before names are tried. One outside the range may still match
    // a name; if it does not, the range error follows.
    if (rtl::TryStrToInt64(text, number) && number >= type.MinValue && number <= type.MaxValue) return number;
    if (auto value = EnumValue(type, text)) return *value;
    RaiseRangeError();
}

// The word that names the expected data in a failure message; nullptr for kinds whose text
// in is ignored.
const char* TypeWord(const TTypeInfo& type) {
    switch (type.Kind) {
    case tkInteger:
    case tkInt64:
        return "整型";
    case tkChar:
    case tkWChar:
    case tkString:
    case tkLString:
    case tkWString:
        return "文本";
    case tkEnumeration:
        if (IsBoolean(type)) return "布尔";
        if (IsTriState(type)) return "三态";
        return "枚举";
    case tkFloat:
        switch (FloatNameOf(type)) {
        case FloatName::DateTime:
            return "日期/时间";
        case FloatName::Date:
            return "日期";
        case FloatName::Time:
            return "时间";
        // Plain floats are called amounts too, in step with ValueFromText, which reads both
        // through StrToCurr.
        default:
            return "金额";
        }
    default:
        return nullptr;
    }
}

// Fills the one field that fits the type: Ordinal, Text or Float. The setter has to read that same
// field.
TPropValue ValueFromText(const TTypeInfo& type, const WideString& wide) {
    std::string text = rtl::U8(wide);
    TPropValue value;
    switch (type.Kind) {
    case tkInteger:
    case tkInt64:
    case tkChar:
    case tkWChar:
        // Characters are read as numbers too: "65" gives ordinal 65.
        value.Ordinal = Ranged(type, RoundedNumber(text));
        break;
    case tkString:
    case tkLString:
    case tkWString:
        value.Text = wide;
        break;
    case tkEnumeration:
        value.Ordinal = EnumerationFromText(type, text);
        break;
    case tkFloat:
        switch (FloatNameOf(type)) {
        case FloatName::DateTime:
            value.Float = StrToDateTimeEx(text);
            break;
        case FloatName::Date:
            value.Float = StrToDateEx(text);
            break;
        case FloatName::Time:
            value.Float = StrToTimeEx(text);
            break;
        default: {
            // Commas and the currency sign are taken out first, so "￥1,234.50" is read as 1234.50,
            // and a text with nothing left counts as zero. The number passes through Currency even
            // for a plain float, so no more than four decimals survive.
            std::string amount = rtl::Trim(Without(Without(text, ","), "￥"));
            if (amount.empty()) amount = "0.0";
            rtl::Currency c = rtl::StrToCurr(amount);
            // A currency type keeps the scaled integer in Ordinal, so 1234.50 is stored as
            // 12345000. Other floats take the value in Float. FloatText and ReadVariant make the
            // same distinction.
            if (type.FloatType == TFloatType::ftCurr)
                value.Ordinal = c.Raw();
            else
                value.Float = c.ToDouble();
        }
        }
        break;
    default:
        break;
    }
    return value;
}

WideString FloatText(const TTypeInfo& type, const TPropValue& value) {
    switch (FloatNameOf(type)) {
    case FloatName::DateTime:
        return rtl::W(rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", value.Float));
    case FloatName::Date:
        return rtl::W(rtl::FormatDateTime("yyyy-mm-dd", value.Float));
    case FloatName::Time:
        return rtl::W(rtl::FormatDateTime("hh:nn:ss", value.Float));
    default:
        break;
    }
    // The amount of a currency type is in Ordinal, not in Float. Both forms show two decimals, so
    // 1.2345 reads as 1.23 and writing that text back loses the rest; AssignFrom carries the raw
    // value instead.
    if (type.FloatType == TFloatType::ftCurr)
        return rtl::W(rtl::FormatCurr("#0.00", rtl::Currency::FromRaw(value.Ordinal)));
    return rtl::W(rtl::FormatFloat("#0.00", value.Float));
}

WideString TextOf(TBusinessObject& self, const TPropInfo& prop) {
    // A property that cannot be read gives an empty text, the same as one whose value is empty.
    if (!prop.GetProc) return {};
    const TTypeInfo& type = *prop.PropType;
    TPropValue value;
    prop.GetProc(self, value);
    switch (type.Kind) {
    case tkInteger:
    case tkInt64:
        return rtl::W(rtl::IntToStr(value.Ordinal));
    case tkString:
    case tkLString:
    case tkWString:
    case tkVariant:
        return value.Text;
    case tkEnumeration: {
        const char* name = EnumName(type, value.Ordinal);
        // An ordinal outside the name table gives an empty text, not its number.
        if (!name) return {};
        // Booleans come out as 1 and 0 and not as their names; EnumerationFromText reads both
        // forms back.
        if (IsBoolean(type)) {
            if (rtl::SameText(name, "TRUE")) return u"1";
            if (rtl::SameText(name, "FALSE")) return u"0";
        }
        return rtl::W(name);
    }
    case tkFloat:
        return FloatText(type, value);
    case tkSet:
        return rtl::W(SetText(type, value.Ordinal));
    case tkClass:
        // For an object property the text is the reference as a number; its contents are reached
        // through a dotted path.
        return rtl::W(rtl::IntToStr(value.Reference));
    case tkMethod:
        return rtl::W(type.Name);
    // Characters, arrays, records and interfaces, among others, have no text here.
    default:
        return {};
    }
}

// What Clear writes into a property of this type; nothing for the kinds it leaves alone.
std::optional<TPropValue> ClearedValue(const TTypeInfo& type) {
    TPropValue value;
    switch (type.Kind) {
    case tkInteger:
    case tkInt64:
    case tkChar:
    case tkWChar:
    case tkString:
    case tkLString:
    case tkWString:
    case tkSet:
        // The untouched TPropValue is what gets written, so its default fields decide what
        // numbers, texts and sets are cleared to.
        return value;
    case tkEnumeration:
        if (IsBoolean(type)) {
            if (auto v = EnumValue(type, "FALSE")) value.Ordinal = *v;
            return value;
        }
        if (IsTriState(type)) {
            // A tri-state goes back to ALL, not to NO. A type without that name is left alone.
            auto v = EnumValue(type, "ALL");
            if (!v) return std::nullopt;
            value.Ordinal = *v;
            return value;
        }
        // Other enumerations keep their value through a Clear.
        return std::nullopt;
    case tkFloat:
        switch (FloatNameOf(type)) {
        case FloatName::DateTime:
        case FloatName::Date:
        case FloatName::Time:
            // Dates and times get the library's smallest date and not 0, which is itself a day (30
            // December 1899).
            value.Float = rtl::MinDateTime;
            return value;
        default:
            return value;
        }
    default:
        return std::nullopt;
    }
}

// The part of a variant that AssignFrom carries from one property to another.
struct TVar {
    // The type says which field counts: i for Int, i as the scaled raw amount for Curr, d for
    // Double and Date, s for Str. Reading i without looking at the type would take an amount
    // 10,000 times too large.
    enum Type { Int, Double, Date, Curr, Str } type = Int;
    int64_t i = 0;
    double d = 0;
    WideString s;
};

[[noreturn]] void RaiseCast(const char* from, const char* to) {
    throw EVariantTypeCastError(
        rtl::Format("Could not convert variant of type (%s) into type (%s)", {from, to}));
}

// Rounds in integers, with no detour through a double. Raw 25000 (2.5) has quotient 2 and
// remainder 5000, exactly half, and stays 2 because 2 is even; raw 35000 (3.5) goes to 4. Division
// truncates toward zero, so a negative amount steps down: -3.5 becomes -4.
int64_t RoundHalfEven(rtl::Currency c) {
    int64_t q = c.Raw() / rtl::Currency::kScale, r = c.Raw() % rtl::Currency::kScale;
    int64_t half = rtl::Currency::kScale / 2, ar = r < 0 ? -r : r;
    if (ar > half || (ar == half && (q & 1))) q += r < 0 ? -1 : 1;
    return q;
}

int64_t VarToInt64(const TVar& v) {
    switch (v.type) {
    case TVar::Int:
        return v.i;
    case TVar::Double:
    case TVar::Date:
        return rtl::Round(v.d);
    case TVar::Curr:
        return RoundHalfEven(rtl::Currency::FromRaw(v.i));
    case TVar::Str: {
        std::string text = rtl::U8(v.s);
        int64_t i = 0;
        double d = 0;
        // Whole numbers are tried first so that large 64-bit values stay exact; a double holds
        // integers exactly only up to 2^53. Text with a fraction is then read as a float and
        // rounded.
        if (rtl::TryStrToInt64(text, i)) return i;
        if (rtl::TryStrToFloat(text, d)) return rtl::Round(d);
        RaiseCast("String", "Int64");
    }
    }
    return 0;
}

double VarToDouble(const TVar& v) {
    switch (v.type) {
    case TVar::Int:
        return static_cast<double>(v.i);
    case TVar::Double:
    case TVar::Date:
        return v.d;
    case TVar::Curr:
        return rtl::Currency::FromRaw(v.i).ToDouble();
    case TVar::Str: {
        double d = 0;
        if (rtl::TryStrToFloat(rtl::U8(v.s), d)) return d;
        RaiseCast("String", "Double");
    }
    }
    return 0;
}

rtl::Currency VarToCurr(const TVar& v) {
    switch (v.type) {
    case TVar::Int:
        // An Int counts whole units and has to be scaled, so 5 becomes raw 50000; a Curr is
        // already scaled and is taken over as it is.
        return rtl::Currency::FromInt(v.i);
    case TVar::Double:
    case TVar::Date:
        return rtl::Currency::FromDouble(v.d);
    case TVar::Curr:
        return rtl::Currency::FromRaw(v.i);
    case TVar::Str: {
        rtl::Currency c;
        // Commas and the currency sign are not removed here as they are in ValueFromText.
        if (rtl::TryStrToCurr(rtl::U8(v.s), c)) return c;
        RaiseCast("String", "Currency");
    }
    }
    return {};
}

WideString VarToStr(const TVar& v) {
    switch (v.type) {
    case TVar::Int:
        return rtl::W(rtl::IntToStr(v.i));
    case TVar::Double:
        return rtl::W(rtl::FloatToStr(v.d));
    case TVar::Date:
        return rtl::W(rtl::DateTimeToStr(v.d));
    case TVar::Curr:
        // Up to four decimals and no trailing zeros: raw 15000 gives "1.5", where FloatText would
        // show "1.50".
        return rtl::W(rtl::FormatCurr("0.####", rtl::Currency::FromRaw(v.i)));
    case TVar::Str:
        return v.s;
    }
    return {};
}

// The property read as a variant, enumerations and sets as names. Nothing for kinds that no
// variant carries.
std::optional<TVar> ReadVariant(TBusinessObject& self, const TPropInfo& prop) {
    // The getter must exist; CopyPropertiesFrom checks that before it calls.
    const TTypeInfo& type = *prop.PropType;
    TPropValue value;
    TVar v;
    switch (type.Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkInt64:
        prop.GetProc(self, value);
        v.i = value.Ordinal;
        return v;
    case tkEnumeration: {
        prop.GetProc(self, value);
        const char* name = EnumName(type, value.Ordinal);
        v.type = TVar::Str;
        // Going by name lets two enumerations with different ordinals be copied into each other.
        // An ordinal without a name becomes an empty text, which WriteVariant looks up as a name
        // like any other.
        v.s = rtl::W(name ? name : "");
        return v;
    }
    case tkSet:
        prop.GetProc(self, value);
        v.type = TVar::Str;
        v.s = rtl::W(SetText(type, value.Ordinal));
        return v;
    case tkFloat:
        prop.GetProc(self, value);
        if (type.FloatType == TFloatType::ftCurr) {
            v.type = TVar::Curr;
            v.i = value.Ordinal;
        } else {
            // Only TDateTime is marked as a date. TDate and TTime travel as plain numbers, which
            // makes no difference to a float target, but a text target receives the number.
            v.type = rtl::SameText(type.Name, "TDateTime") ? TVar::Date : TVar::Double;
            v.d = value.Float;
        }
        return v;
    case tkMethod:
        v.type = TVar::Str;
        // A method is represented by its type's name, and the getter is not called.
        v.s = rtl::W(type.Name);
        return v;
    case tkString:
    case tkLString:
    case tkWString:
    case tkVariant:
        prop.GetProc(self, value);
        v.type = TVar::Str;
        v.s = value.Text;
        return v;
    default:
        return std::nullopt;
    }
}

// Reads names separated by commas, with or without square brackets. For elements A, B and C, "[A,
// C]" sets bits 0 and 2 and gives 5.
int64_t SetFromText(const TTypeInfo& type, std::string_view text) {
    std::string body = rtl::Trim(text);
    if (!body.empty() && body.front() == '[') body.erase(0, 1);
    if (!body.empty() && body.back() == ']') body.pop_back();
    int64_t bits = 0;
    size_t from = 0;
    // The comparison includes the end, so an empty body still makes one pass, finds no name and
    // gives the empty set. After the last piece, from is one past the size and the loop ends.
    while (from <= body.size()) {
        size_t end = body.find(',', from);
        if (end == std::string::npos) end = body.size();
        std::string name = rtl::Trim(std::string_view(body).substr(from, end - from));
        if (!name.empty()) {
            std::optional<int64_t> ordinal =
                type.ElementType ? EnumValue(*type.ElementType, name) : std::nullopt;
            // The value -1 marks a name that was not found, or a set type without an element type,
            // so that the one check below refuses these together with positions beyond bit 31.
            int64_t bit = ordinal ? *ordinal - type.ElementType->MinValue : -1;
            if (bit < 0 || bit > 31)
                throw EPropertyConvertError(rtl::Format("Invalid property element: %s", {name}));
            bits |= int64_t{1} << bit;
        }
        from = end + 1;
    }
    return bits;
}

// Writes a variant by the library's variant-to-property rules. Kinds that no variant can be
// written to are left alone, so one such property does not stop the copy of the others.
void WriteVariant(TBusinessObject& self, const TPropInfo& prop, const TVar& v) {
    const TTypeInfo& type = *prop.PropType;
    TPropValue value;
    switch (type.Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkInt64:
        value.Ordinal = Ranged(type, VarToInt64(v));
        break;
    case tkEnumeration:
        // Text has to be a member's name: unlike EnumerationFromText, this does not take digits.
        if (v.type == TVar::Str) {
            std::string name = rtl::U8(v.s);
            auto ordinal = EnumValue(type, name);
            if (!ordinal) throw EPropertyConvertError(rtl::Format("Invalid property element: %s", {name}));
            value.Ordinal = *ordinal;
        } else {
            value.Ordinal = Ranged(type, VarToInt64(v));
        }
        break;
    case tkSet:
        // An integer is taken as the bits of the set; text is read as names.
        value.Ordinal = v.type == TVar::Int ? v.i : SetFromText(type, rtl::U8(v.s));
        break;
    case tkFloat:
        if (type.FloatType == TFloatType::ftCurr)
            value.Ordinal = VarToCurr(v).Raw();
        else
            value.Float = VarToDouble(v);
        break;
    case tkString:
    case tkLString:
    case tkWString:
    case tkVariant:
        value.Text = VarToStr(v);
        break;
    default:
        return;
    }
    // The setter runs only after the conversion has succeeded, so a refused value leaves the
    // property as it was.
    prop.SetProc(self, value);
}

// The sub-object named by the head of a dotted path, as an object or through its interface.
struct PathStep {
    // After a successful ResolveHead one of object and intf is set. The object pointer is borrowed
    // from the property, while intf holds a reference for as long as the step lives. The rest is a
    // view into the caller's path, which must therefore outlive the step.
    TBusinessObject* object = nullptr;
    com::ComPtr<IBusinessObject> intf;
    std::u16string_view rest;
};

bool HasDot(std::u16string_view path) {
    return path.find(u'.') != std::u16string_view::npos;
}

// False when the head names no object or interface property, or the property holds nothing
// that is a business object.
bool ResolveHead(TBusinessObject& self, std::u16string_view path, PathStep& step) {
    // The path must contain a dot, which callers test with HasDot. "A.B.C" splits into the head
    // "A" and the rest "B.C"; the sub-object then splits the rest in turn, one level per call.
    size_t dot = path.find(u'.');
    step.rest = path.substr(dot + 1);
    const TPropInfo* head = self.FindProperty(path.substr(0, dot));
    if (!head || !head->GetProc) return false;
    TTypeKind kind = head->PropType->Kind;
    if (kind != tkClass && kind != tkInterface) return false;
    TPropValue value;
    head->GetProc(self, value);
    if (kind == tkClass) {
        step.object = value.Object;
        return step.object != nullptr;
    }
    // The property may hold an interface of another kind, so it is asked for IBusinessObject;
    // without that interface the path ends here.
    if (value.Interface) step.intf = com::ComPtr<com::IInterface>(value.Interface).As<IBusinessObject>();
    return static_cast<bool>(step.intf);
}

void LogFailure(const std::string& name, const std::exception& e) {
    // The empty sink means that the failure is only logged; nothing goes into a manager's error
    // information.
    ReportOperationFailure(name, rtl::ExceptionMessage(e), {});
}
void LogFailure(const std::string& name) {
    ReportOperationFailure(name, "unknown exception", {});
}

} // namespace

TBusinessObject::~TBusinessObject() {
    ReleasePropList();
}

TBusinessObject::TSeldomSet& TBusinessObject::SeldomSet() {
    // Made on first need, so an object with neither tag nor refusal carries only an empty pointer.
    if (!SeldomSet_) SeldomSet_ = std::make_unique<TSeldomSet>();
    return *SeldomSet_;
}

void TBusinessObject::GetTag(WideString& text) const {
    if (SeldomSet_)
        text = SeldomSet_->Tag;
    else
        text.clear();
}

void TBusinessObject::SetTag(const WideString& text) {
    // Setting an empty tag on an object that has no seldom set would change nothing, so none is
    // made for it.
    if (SeldomSet_ || !text.empty()) SeldomSet().Tag = text;
}

void TBusinessObject::GetLastRefusal(WideString& text) const {
    if (SeldomSet_)
        text = SeldomSet_->LastRefusal;
    else
        text.clear();
}

void TBusinessObject::Free() {
    // Free is for an object on which no references are counted. While some are, deleting it would
    // leave their holders with dangling pointers, so it raises and the object stays.
    if (RefCount_.load() != 0) throw EInvalidPointer();
    delete this;
}

int32_t TBusinessObject::AddRefCount() {
    // The new count comes from the atomic operation itself. Reading the counter again could give a
    // number that another thread has changed meanwhile.
    int32_t after = RefCount_.fetch_add(1) + 1;
    if (LogRefCount) DebugFmt("对象[%s]的引用计数[%d]加1，现在为[%d]", {ClassName(), after - 1, after});
    return after;
}

int32_t TBusinessObject::ReleaseCount() {
    int32_t after = RefCount_.fetch_sub(1) - 1;
    // The log line needs the class name, so it has to come before the delete.
    if (LogRefCount) DebugFmt("对象[%s]的引用计数[%d]减1，现在为[%d]", {ClassName(), after + 1, after});
    // Just one caller sees the count reach zero, so the object is deleted once. After this line
    // only the local count may be used, as the members are gone.
    if (after == 0) delete this;
    return after;
}

void TBusinessObject::UsePropList(int32_t count, const TPropInfo* const* propList) {
    // Without a list the object keeps building its own from its class.
    if (!propList) return;
    ReleasePropList();
    PropList_ = propList;
    PropCount_ = count;
    // The list stays the caller's: it must outlive the object's use of it and is not deleted here.
    // Marking it ready keeps EnsurePropList from building another over it.
    OwnsPropList_ = false;
    PropListReady_ = true;
}

void TBusinessObject::ReleasePropList() const {
    // Only a list built by EnsurePropList is deleted; one from UsePropList is just let go. The
    // object then counts as having no list, and the next use builds one from the class.
    if (OwnsPropList_) delete[] PropList_;
    PropList_ = nullptr;
    PropCount_ = 0;
    OwnsPropList_ = false;
    PropListReady_ = false;
}

// Built on first use rather than in the constructor, where the class is not yet known.
void TBusinessObject::EnsurePropList() const {
    if (PropListReady_) return;
    std::vector<TClass> chain;
    int32_t count = 0;
    // The first walk goes from the object's class up to the root and counts, so that the array can
    // be made in one piece.
    for (TClass cls = ClassType(); cls; cls = cls->Parent) {
        chain.push_back(cls);
        if (cls->Properties) count += cls->Properties->Count;
    }
    auto* list = count > 0 ? new const TPropInfo*[count] : nullptr;
    int32_t n = 0;
    // The chain is filled in backwards, root first. With 2 properties in the parent and 3 in the
    // class, the parent's get indexes 0 and 1 and the class's own 2 to 4, so an inherited property
    // keeps its index in descendants.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (const TPropertyTable* table = (*it)->Properties)
            for (int32_t i = 0; i < table->Count; ++i)
                list[n++] = &table->Props[i];
    PropList_ = list;
    PropCount_ = count;
    OwnsPropList_ = list != nullptr;
    // Set even when there are no properties and the list is nil; otherwise the chain would be
    // walked again on each call.
    PropListReady_ = true;
}

const TPropInfo* TBusinessObject::PropertyInfo(int32_t index) const {
    EnsurePropList();
    // This check also turns the -1 of IndexOfProperty into nullptr, which FindProperty depends on.
    if (index < 0 || index >= PropCount_) return nullptr;
    return PropList_[index];
}

int32_t TBusinessObject::IndexOfProperty(std::u16string_view name) const {
    EnsurePropList();
    std::string wanted = rtl::U8(name);
    for (int32_t i = 0; i < PropCount_; ++i)
        if (rtl::SameText(PropList_[i]->Name, wanted)) return i;
    return -1;
}

const TPropInfo* TBusinessObject::FindProperty(std::u16string_view name) const {
    return PropertyInfo(IndexOfProperty(name));
}

int32_t TBusinessObject::GetPropertyCount() const {
    EnsurePropList();
    return PropCount_;
}

void TBusinessObject::GetPropertyName(int32_t index, WideString& name) const {
    const TPropInfo* prop = PropertyInfo(index);
    name = prop ? rtl::W(prop->Name) : WideString();
}

int32_t TBusinessObject::GetPropertyKind(int32_t index) const {
    const TPropInfo* prop = PropertyInfo(index);
    // NotFound means there is no such index; a property whose type has no code of its own gives
    // Other.
    return prop ? KindCode(*prop->PropType) : PropertyKind::NotFound;
}

std::string TBusinessObject::QualifiedName(const char* operation) const {
    return std::string(ClassName()) + "." + operation;
}

int32_t TBusinessObject::GetPropertyKindByName(std::u16string_view path) {
    try {
        // An unknown name passes -1 on as the index, which comes back as NotFound.
        if (!HasDot(path)) return GetPropertyKind(IndexOfProperty(path));
        PathStep step;
        if (!ResolveHead(*this, path, step)) return PropertyKind::NotFound;
        // The sub-object handles the rest of the path itself, including further dots, and logs its
        // own failures under its own class name.
        if (step.object) return step.object->GetPropertyKindByName(step.rest);
        return step.intf->GetPropertyKindByName(WideString(step.rest));
    } catch (const std::exception& e) {
        LogFailure(QualifiedName("GetPropertyKindByName"), e);
    } catch (...) {
        LogFailure(QualifiedName("GetPropertyKindByName"));
    }
    return PropertyKind::NotFound;
}

bool TBusinessObject::HasProperty(std::u16string_view path) {
    try {
        // An empty path is answered before the property list has to be built.
        if (path.empty()) return false;
        if (!HasDot(path)) return IndexOfProperty(path) >= 0;
        PathStep step;
        if (!ResolveHead(*this, path, step)) return false;
        if (step.object) return step.object->HasProperty(step.rest);
        return step.intf->HasProperty(WideString(step.rest));
    } catch (const std::exception& e) {
        LogFailure(QualifiedName("HasProperty"), e);
    } catch (...) {
        LogFailure(QualifiedName("HasProperty"));
    }
    return false;
}

void TBusinessObject::GetPropertyText(int32_t index, WideString& text) {
    // Cleared before the work, so an unknown index or a failing getter leaves an empty text and
    // not the caller's old one.
    text.clear();
    try {
        if (const TPropInfo* prop = PropertyInfo(index)) text = TextOf(*this, *prop);
    } catch (const std::exception& e) {
        LogFailure(QualifiedName("GetPropertyText"), e);
    } catch (...) {
        LogFailure(QualifiedName("GetPropertyText"));
    }
}

void TBusinessObject::GetPropertyTextByName(std::u16string_view path, WideString& text) {
    text.clear();
    try {
        if (!HasDot(path)) {
            // An unknown name gives an empty text and no log line; HasProperty tells it from a
            // property that is empty.
            if (const TPropInfo* prop = FindProperty(path)) text = TextOf(*this, *prop);
            return;
        }
        PathStep step;
        if (!ResolveHead(*this, path, step)) return;
        if (step.object)
            step.object->GetPropertyTextByName(step.rest, text);
        else
            step.intf->GetPropertyTextByName(WideString(step.rest), text);
    } catch (const std::exception& e) {
        // Cleared once more, because the call may have written into the text before it raised.
        text.clear();
        LogFailure(QualifiedName("GetPropertyTextByName"), e);
    } catch (...) {
        text.clear();
        LogFailure(QualifiedName("GetPropertyTextByName"));
    }
}

void TBusinessObject::SetPropertyValueText(const TPropInfo& prop, const WideString& text) {
    // Writing to a property without a setter does nothing and raises nothing, and neither does
    // writing to a kind for which TypeWord has no word.
    if (!prop.SetProc) return;
    const char* word = TypeWord(*prop.PropType);
    if (!word) return;
    std::string property = std::string(ClassName()) + "." + prop.Name;
    auto formatMessage = [&] {
        return rtl::Format("给[%s]属性赋值异常，[%s]不是正确的%s数据格式。", {property, text, word});
    };
    // Parsing and setter run under the same handlers. A library exception from either one gets a
    // message naming the property, the refused text and the expected data, and its own message is
    // dropped. The handlers go from the particular types to the general one, so callers can still
    // tell a range error from a format error; exceptions from outside the library pass through
    // unchanged.
    try {
        prop.SetProc(*this, ValueFromText(*prop.PropType, text));
    } catch (const rtl::ERangeError&) {
        throw rtl::ERangeError(rtl::Format("给[%s]属性赋值异常，[%s]数据过大或者过小。", {property, text}));
    } catch (const EPropertyConvertError&) {
        throw EPropertyConvertError(formatMessage());
    } catch (const rtl::EConvertError&) {
        throw rtl::EConvertError(formatMessage());
    } catch (const rtl::Exception&) {
        throw rtl::Exception(formatMessage());
    }
}

void TBusinessObject::WritePropertyText(int32_t index, const WideString& text) {
    const TPropInfo* prop = PropertyInfo(index);
    // A bad index raises, while an unknown name in WritePropertyTextByName is passed over without
    // a word.
    if (!prop) throw rtl::ERangeError(rtl::Format("List index out of bounds (%d)", {index}));
    SetPropertyValueText(*prop, text);
}

void TBusinessObject::WritePropertyTextByName(std::u16string_view path, const WideString& text) {
    if (!HasDot(path)) {
        if (const TPropInfo* prop = FindProperty(path)) SetPropertyValueText(*prop, text);
        return;
    }
    PathStep step;
    // A path that leads nowhere, for instance because the sub-object is not set, is passed over
    // like an unknown name.
    if (!ResolveHead(*this, path, step)) return;
    if (step.object) {
        step.object->WritePropertyTextByName(step.rest, text);
        return;
    }
    // The slot does not raise: the sub-object's refusal is raised here as it would have been.
    step.intf->SetPropertyTextByName(WideString(step.rest), text);
    // The refusal has to be read straight after the write, since the next writing slot called on
    // that object clears it. An object that does not offer its refusals gives an empty text here,
    // which counts as success.
    WideString refusal = LastRefusalOf(step.intf.Get());
    if (!refusal.empty()) throw rtl::Exception(rtl::U8(refusal));
}

// The slots that write: the failure is logged and kept for GetLastRefusal, since it may not
// leave the slot.
template <class Write> void TBusinessObject::Refusing(const char* operation, Write write) {
    // Cleared before the write, so the refusal kept is that of the latest writing call, and a
    // success leaves it empty. An object that has refused nothing yet needs no seldom set for
    // this.
    if (SeldomSet_) SeldomSet_->LastRefusal.clear();
    try {
        write();
    } catch (const std::exception& e) {
        SeldomSet().LastRefusal = rtl::W(rtl::ExceptionMessage(e));
        LogFailure(QualifiedName(operation), e);
    } catch (...) {
        SeldomSet().LastRefusal = u"unknown exception";
        LogFailure(QualifiedName(operation));
    }
}

void TBusinessObject::SetPropertyText(int32_t index, const WideString& text) {
    Refusing("SetPropertyText", [&] { WritePropertyText(index, text); });
}

void TBusinessObject::SetPropertyTextByName(std::u16string_view path, const WideString& text) {
    Refusing("SetPropertyTextByName", [&] { WritePropertyTextByName(path, text); });
}

void TBusinessObject::CopyPropertiesFrom(IBusinessObject* source) {
    // The original dereferenced a nil source; here it copies nothing.
    if (!source || GetPropertyCount() == 0) return;
    // The copy works on the object behind the interface, because it needs that object's getters
    // and property types; a source that gives no instance is treated like nil.
    TBusinessObject* from = source->GetInstance();
    if (!from) return;
    // One property that cannot be copied does not stop the others; the failures are raised
    // together at the end, a single one as it was.
    std::exception_ptr first;
    std::string messages;
    int failures = 0;
    // PropList_ can be used directly because GetPropertyCount above has built it. The loop runs
    // over this object's own properties, so those found only in the source are ignored.
    for (int32_t i = 0; i < PropCount_; ++i) {
        const TPropInfo& prop = *PropList_[i];
        if (!prop.SetProc) continue;
        const TPropInfo* other = from->FindProperty(rtl::W(prop.Name));
        if (!other || !other->GetProc) continue;
        TTypeKind kind = other->PropType->Kind;
        // Sub-objects are not copied; otherwise both objects would refer to the same one.
        if (kind == tkClass || kind == tkInterface) continue;
        try {
            if (auto v = ReadVariant(*from, *other)) WriteVariant(*this, prop, *v);
        } catch (const std::exception& e) {
            // The first exception is kept as an object, so that a lone failure can be raised again
            // with its own type.
            if (!first) first = std::current_exception();
            ++failures;
            // The variant conversions do not say which property refused; joined, each does.
            messages +=
                (messages.empty() ? "" : "\r\n") + QualifiedName(prop.Name) + ": " + rtl::ExceptionMessage(e);
        }
    }
    // Properties copied before or after a failure keep their new values; nothing is rolled back.
    if (!first) return;
    if (failures == 1) std::rethrow_exception(first);
    // Two or more failures become one exception with a line for each, such as "TBusinessObject.A:
    // reason", and their types are lost.
    throw rtl::Exception(messages);
}

void TBusinessObject::AssignFrom(IBusinessObject* source) {
    // The combined failure ends in the log and in LastRefusal, so a caller learns of it only
    // through LastRefusalOf.
    Refusing("AssignFrom", [&] { CopyPropertiesFrom(source); });
}

WideString LastRefusalOf(IBusinessObject* object) {
    WideString text;
    if (!object) return text;
    // Not each business object has to offer its refusals, so the interface is asked for first. An
    // empty answer can mean success, a nil object or one that does not tell.
    if (auto refusal = com::ComPtr<com::IInterface>(object).As<IBusinessObjectRefusal>())
        refusal->GetLastRefusal(text);
    return text;
}

void TBusinessObject::Clear() {
    try {
        // Asking for the count builds the list that the loop then reads directly. The guard lies
        // around the whole loop, so a setter that raises ends the clearing and the properties
        // after it keep their values; the failure is logged but not kept as a refusal.
        for (int32_t i = 0, n = GetPropertyCount(); i < n; ++i) {
            const TPropInfo& prop = *PropList_[i];
            if (!prop.SetProc) continue;
            // Kinds without a cleared value, such as sub-objects and interfaces, are skipped and
            // stay as they are.
            if (auto value = ClearedValue(*prop.PropType)) prop.SetProc(*this, *value);
        }
    } catch (const std::exception& e) {
        LogFailure(QualifiedName("Clear"), e);
    } catch (...) {
        LogFailure(QualifiedName("Clear"));
    }
}
