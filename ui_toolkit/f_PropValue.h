// Reading a row's published property by name for the grid viewer: the property reader
// IPropValueObject and the Variant it answers (also the type of the footer's summaries).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "com/ComPtr.h"
#include "com/Interface.h"
#include "rtl/Currency.h"
#include "rtl/DateTime.h"
#include "rtl/WideString.h"

struct IBusinessObject;

enum TVarType : uint16_t {
    varEmpty = 0,
    varNull = 1,
    varInteger = 3,
    varSingle = 4,
    varDouble = 5,
    varCurrency = 6,
    varDate = 7,
    varBoolean = 11,
    varInt64 = 20,
    varString = 0x100
};

// A value of one of the variant types above; text is UTF-8.
class Variant {
public:
    Variant() = default;
    static Variant Null();
    Variant(int32_t v) : type_(varInteger), int_(v) {}
    Variant(int64_t v) : type_(varInt64), int_(v) {}
    Variant(bool v) : type_(varBoolean), int_(v ? 1 : 0) {}
    Variant(float v) : type_(varSingle), real_(v) {}
    Variant(double v) : type_(varDouble), real_(v) {}
    Variant(rtl::Currency v) : type_(varCurrency), int_(v.Raw()) {}
    Variant(std::string v) : type_(varString), text_(std::move(v)) {}
    Variant(const char* v) : Variant(std::string(v ? v : "")) {}
    static Variant FromDate(rtl::TDateTime v);

    TVarType VarType() const { return type_; }
    bool IsNull() const { return type_ == varNull; }
    bool IsEmpty() const { return type_ == varEmpty; }
    bool IsText() const { return type_ == varString; }
    // Integers, reals, amounts, dates and Booleans.
    bool IsNumeric() const { return !IsNull() && !IsEmpty() && !IsText(); }

    // As the class library's variant casts: a text is read as a number; Null, empty and
    // unreadable text raise EConvertError.
    double AsDouble() const;
    // Null and empty give '' (VarToStr); numbers in the general form, dates as date and time.
    std::string AsString() const;
    rtl::WideString AsWide() const { return rtl::W(AsString()); }

    // The raw contents, for the types that have them.
    int64_t IntValue() const { return int_; }
    double RealValue() const { return real_; }
    rtl::Currency CurrencyValue() const { return rtl::Currency::FromRaw(int_); }
    const std::string& TextValue() const { return text_; }

    friend bool operator==(const Variant& a, const Variant& b);

private:
    TVarType type_ = varEmpty;
    int64_t int_ = 0;
    double real_ = 0;
    std::string text_;
};

// Orders two values that are neither Null nor empty: numbers (amounts, dates, Booleans)
// by value, texts by their code-page 936 bytes, a text against a number as a number when
// it reads as one, otherwise as texts. Never raises.
int CompareVariants(const Variant& a, const Variant& b);

struct IPropValueObject : com::IInterface {
    QOR_INTERFACE_ID("{31ACC698-F3CB-48B9-8622-B92BE66523DE}");
    // Null when the object has no published property of that name, or the read fails.
    virtual Variant STDCALL GetPropValue(IBusinessObject* instance, const std::string& propName) = 0; // 3
    // Nothing when the property does not exist or cannot be written.
    virtual void STDCALL SetPropValue(IBusinessObject* instance, const std::string& propName,
                                      const Variant& value) = 0; // 4

protected:
    ~IPropValueObject() = default;
};

// The grid's property reader, held by reference count.
class TPropValueObject : public com::Implements<IPropValueObject> {
public:
    TPropValueObject();
    ~TPropValueObject() override;
    Variant STDCALL GetPropValue(IBusinessObject* instance, const std::string& propName) override;
    void STDCALL SetPropValue(IBusinessObject* instance, const std::string& propName,
                              const Variant& value) override;
};

// A new property reader, held by the caller's reference.
com::ComPtr<IPropValueObject> NewPropValueObject();
