// The property reader: a row's published property read by name into a Variant through the
// property list that travels with the business object, so rows made by another plug-in
// read the same.
#include "f_PropValue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "f_BusinessIntf_Object.h"
#include "f_BusinessIntf_Text.h"
#include "rtl/DateFormat.h"
#include "rtl/FloatFormat.h"
#include "rtl/StrUtils.h"
#include "rtl/SysUtils.h"

// --- Variant

namespace {

// Serves only the wording of CastError, so numbers, dates, amounts and Booleans share one name
// here.
const char* TypeName(TVarType t) {
    switch (t) {
    case varEmpty:
        return "Empty";
    case varNull:
        return "Null";
    case varString:
        return "String";
    default:
        return "Number";
    }
}

[[noreturn]] void CastError(TVarType from, const char* to) {
    throw rtl::EConvertError(std::string("Could not convert variant of type (") + TypeName(from) +
                             ") into type (" + to + ")");
}

// The number a value stands for; false for Null, empty and text that is no number.
bool TryNumber(const Variant& v, double& out) {
    // The type decides which field holds the value. An amount keeps its raw scaled integer in
    // int_, so it has to go through CurrencyValue; reading IntValue would give the unscaled raw
    // figure. For Null and empty, out stays untouched, so callers must test the result first.
    switch (v.VarType()) {
    case varInteger:
    case varInt64:
    case varBoolean:
        out = static_cast<double>(v.IntValue());
        return true;
    case varSingle:
    case varDouble:
    case varDate:
        out = v.RealValue();
        return true;
    case varCurrency:
        out = v.CurrencyValue().ToDouble();
        return true;
    case varString:
        return rtl::TryStrToFloat(v.TextValue(), out);
    default:
        return false;
    }
}

} // namespace

Variant Variant::Null() {
    Variant v;
    v.type_ = varNull;
    return v;
}

Variant Variant::FromDate(rtl::TDateTime value) {
    Variant v;
    v.type_ = varDate;
    v.real_ = value;
    return v;
}

double Variant::AsDouble() const {
    double d = 0;
    if (!TryNumber(*this, d)) CastError(type_, "Double");
    return d;
}

std::string Variant::AsString() const {
    switch (type_) {
    case varEmpty:
    case varNull:
        return "";
    case varString:
        return text_;
    case varInteger:
    case varInt64:
        return rtl::IntToStr(int_);
    case varBoolean:
        return int_ ? "True" : "False";
    case varCurrency:
        // Printing int_ directly would show the raw scaled amount, so the value is turned into a
        // real first.
        return rtl::FloatToStr(CurrencyValue().ToDouble());
    case varDate:
        return rtl::DateTimeToStr(real_);
    default:
        return rtl::FloatToStr(real_);
    }
}

// Stricter than CompareVariants, because the type takes part: integer 1 and double 1.0 are unequal
// here, while CompareVariants gives 0 for them. Fields a type doesn't use keep their defaults, so
// comparing them does no harm. Two NaN values count as equal, which plain == on doubles would
// deny.
bool operator==(const Variant& a, const Variant& b) {
    return a.type_ == b.type_ && a.int_ == b.int_ &&
           (a.real_ == b.real_ || (std::isnan(a.real_) && std::isnan(b.real_))) && a.text_ == b.text_;
}

int CompareVariants(const Variant& a, const Variant& b) {
    double x = 0, y = 0;
    const bool bothText = a.IsText() && b.IsText();
    // Two texts skip the numeric path even when both read as numbers: "10" against "9" goes by
    // bytes and gives -1, while "10" against the integer 9 gives 1. Values are compared as
    // doubles, so Int64 values beyond 2^53 that differ slightly can come out equal.
    if (!bothText && TryNumber(a, x) && TryNumber(b, y)) return x < y ? -1 : (x > y ? 1 : 0);
    // Narrow text order is the order of the code-page 936 bytes.
    const std::string l = rtl::Utf8ToCp936(a.AsString());
    const std::string r = rtl::Utf8ToCp936(b.AsString());
    // memcmp compares unsigned bytes over the shared length only; when that part is equal the
    // shorter text sorts first, so "ab" comes before "abc".
    const int c = std::memcmp(l.data(), r.data(), std::min(l.size(), r.size()));
    if (c != 0) return c < 0 ? -1 : 1;
    return l.size() < r.size() ? -1 : (l.size() > r.size() ? 1 : 0);
}

// --- TPropValueObject

namespace {

using enum TTypeKind;

// The currency test comes first because an amount travels in value.Ordinal, whereas the later
// cases read value.Float. Dates are told from plain reals by type name alone, compared in upper
// case; a type without a name falls through to the numeric forms.
Variant FloatValue(const TPropInfo& prop, const TPropValue& value) {
    const TTypeInfo& type = *prop.PropType;
    const std::string name = rtl::UpperCase(type.Name ? type.Name : "");
    if (type.FloatType == TFloatType::ftCurr) return Variant(rtl::Currency::FromRaw(value.Ordinal));
    if (name == "TDATETIME") return Variant::FromDate(value.Float);
    // The date alone, the way the original took it: written in the short date format and
    // read back with the tolerant reader.
    if (name == "TDATE") return Variant::FromDate(StrToDateEx(rtl::DateToStr(value.Float)));
    // The cast selects the float constructor and with it varSingle; without it the value would be
    // tagged varDouble.
    if (type.FloatType == TFloatType::ftSingle) return Variant(static_cast<float>(value.Float));
    return Variant(value.Float);
}

Variant ReadProperty(const TPropInfo& prop, const TPropValue& value) {
    switch (prop.PropType->Kind) {
    case tkInteger:
    case tkEnumeration: // the ordinal, not the name
        return Variant(static_cast<int32_t>(value.Ordinal));
    case tkSet:
        // The set's bits are returned as one 32-bit integer.
        return Variant(static_cast<int32_t>(value.Ordinal));
    case tkInt64:
        return Variant(value.Ordinal);
    case tkChar:
    case tkWChar:
        // The ordinal is taken as one UTF-16 unit and converted to UTF-8, so a character beyond
        // ASCII takes several bytes in the Variant.
        return Variant(rtl::U8(std::u16string(1, static_cast<char16_t>(value.Ordinal))));
    case tkFloat:
        return FloatValue(prop, value);
    case tkString:
    case tkLString:
    case tkWString:
    case tkVariant:
        // A variant property also comes back as text, so a number stored in one arrives as
        // varString, and CompareVariants then treats it as text against other texts.
        return Variant(rtl::U8(value.Text));
    case tkClass:
        return Variant(static_cast<int64_t>(value.Reference));
    default: // interfaces, events, records and arrays have no variant form
        return Variant::Null();
    }
}

bool IsBlank(const Variant& v) {
    return v.IsNull() || v.IsEmpty() || (v.IsText() && v.TextValue().empty());
}

// Blank input counts as 0 instead of raising. Integers are returned directly, not through
// AsDouble, because a double holds only 53 bits exactly and would alter large Int64 values.
int64_t OrdinalOf(const Variant& v) {
    if (IsBlank(v)) return 0;
    if (v.IsText()) return rtl::StrToInt64Round(v.TextValue());
    if (v.VarType() == varInteger || v.VarType() == varInt64 || v.VarType() == varBoolean)
        return v.IntValue();
    return rtl::Round(v.AsDouble());
}

// Fills the member of out that matches the property's kind, the same member ReadProperty and
// FloatValue read back. A false result means the setter must not be called; an unreadable text may
// instead raise from the conversions used here.
bool WriteValue(const TPropInfo& prop, const Variant& v, TPropValue& out) {
    switch (prop.PropType->Kind) {
    case tkInteger:
    case tkEnumeration:
    case tkInt64: {
        int64_t n = OrdinalOf(v);
        // An enumeration with the range 0 to 1 is treated as a Boolean, so 5 or -1 is stored as 1.
        // Other enumerations keep their ordinal.
        if (prop.PropType->Kind == tkEnumeration && prop.PropType->MaxValue == 1 &&
            prop.PropType->MinValue == 0)
            n = n != 0 ? 1 : 0; // a Boolean takes one byte
        out.Ordinal = n;
        return true;
    }
    case tkChar:
    case tkWChar: {
        const std::u16string text = v.AsWide();
        // Only the first UTF-16 unit is kept; an empty text writes character 0.
        out.Ordinal = text.empty() ? 0 : text.front();
        return true;
    }
    case tkFloat: {
        // Null and empty are caught here because AsDouble raises for both.
        const double d = (v.IsNull() || v.IsEmpty()) ? 0.0 : v.AsDouble();
        // Currency goes out as its raw integer in Ordinal, which is where FloatValue looks for it;
        // the other float kinds use Float, with Comp rounded to a whole number and Single cut to
        // its precision.
        if (prop.PropType->FloatType == TFloatType::ftCurr)
            out.Ordinal = rtl::Currency::FromDouble(d).Raw();
        else if (prop.PropType->FloatType == TFloatType::ftComp)
            out.Float = static_cast<double>(rtl::Round(d));
        else if (prop.PropType->FloatType == TFloatType::ftSingle)
            out.Float = static_cast<float>(d);
        else
            out.Float = d;
        return true;
    }
    case tkString: {
        std::u16string text = v.AsWide();
        // A short string holds at most 255 characters, so longer text loses its tail without an
        // error.
        if (text.size() > 255) text.resize(255);
        out.Text = text;
        return true;
    }
    case tkLString:
    case tkWString:
    case tkVariant:
        out.Text = v.AsWide();
        return true;
    default:
        // An integer taken as an object reference would be an unchecked pointer: not written.
        return false;
    }
}

} // namespace

TPropValueObject::TPropValueObject() = default;
TPropValueObject::~TPropValueObject() = default;

com::ComPtr<IPropValueObject> NewPropValueObject() {
    return com::ComPtr<IPropValueObject>(new TPropValueObject());
}

// A missing instance, an unknown name, a property without a getter and an exception all end in the
// same Null, so a caller can't tell a failed read from a property that has no variant form.
Variant STDCALL TPropValueObject::GetPropValue(IBusinessObject* instance, const std::string& propName) {
    try {
        TBusinessObject* object = instance ? instance->GetInstance() : nullptr;
        const TPropInfo* prop = object ? object->FindProperty(rtl::W(propName)) : nullptr;
        if (!prop || !prop->GetProc || !prop->PropType) return Variant::Null();
        TPropValue value;
        prop->GetProc(*object, value);
        return ReadProperty(*prop, value);
    } catch (...) {
        return Variant::Null();
    }
}

void STDCALL TPropValueObject::SetPropValue(IBusinessObject* instance, const std::string& propName,
                                            const Variant& value) {
    try {
        TBusinessObject* object = instance ? instance->GetInstance() : nullptr;
        const TPropInfo* prop = object ? object->FindProperty(rtl::W(propName)) : nullptr;
        if (!prop || !prop->SetProc || !prop->PropType) return;
        TPropValue out;
        // The value is converted completely before the setter runs, so a failed conversion leaves
        // the object as it was.
        if (WriteValue(*prop, value, out)) prop->SetProc(*object, out);
    } catch (...) {
        // Nothing crosses the slot; a value that does not convert is not written.
    }
}
