// Declaring the published properties of a business-object class.
//
//   class TPayItem : public TBusinessObjectOf<IPayItem> {
//   public:
//       QOR_BUSINESS_CLASS(TPayItem, TBusinessObjectOf<IPayItem>)
//       WideString NSRID;
//       rtl::Currency ZFJE;
//       rtl::TDateTime PAYTIME = rtl::MinDateTime;
//       int32_t GetJKZT() const;
//       void SetJKZT(int32_t value);
//   };
//
//   QOR_DEFINE_BUSINESS_CLASS(TPayItem,
//       QOR_FIELD(NSRID),
//       QOR_FIELD(ZFJE),
//       QOR_FIELD(PAYTIME, PropTypes::TDateTime),
//       QOR_PROPERTY(JKZT, GetJKZT, SetJKZT))
//
// The C++ type of a member gives its property type; the optional last argument names
// another (TDate, TTime and TDateTime are all doubles; enumerations and sets need theirs).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "f_BusinessIntf_Object.h"
#include "rtl/Currency.h"
#include "rtl/DateTime.h"

// The types of the original's run-time library that business objects use.
namespace PropTypes {
using enum TTypeKind;
// The initialisers are positional: kind, name, MinValue, MaxValue. Descriptors and sets point at
// these objects instead of copying them, so each one must live as long as the module; inline
// constexpr gives that, with one address for all source files.
inline constexpr TTypeInfo Integer{tkInteger, "Integer", INT32_MIN, INT32_MAX};
inline constexpr TTypeInfo Cardinal{tkInteger, "Cardinal", 0, UINT32_MAX};
inline constexpr TTypeInfo SmallInt{tkInteger, "SmallInt", INT16_MIN, INT16_MAX};
inline constexpr TTypeInfo Word{tkInteger, "Word", 0, UINT16_MAX};
inline constexpr TTypeInfo ShortInt{tkInteger, "ShortInt", INT8_MIN, INT8_MAX};
inline constexpr TTypeInfo Byte{tkInteger, "Byte", 0, UINT8_MAX};
inline constexpr TTypeInfo Int64{tkInt64, "Int64", INT64_MIN, INT64_MAX};
// The range is unsigned, so ToValue reads a char through unsigned char: byte 0xE4 arrives as 228,
// not as the -28 that a signed char would give.
inline constexpr TTypeInfo Char{tkChar, "Char", 0, 255};
inline constexpr TTypeInfo WideChar{tkWChar, "WideChar", 0, 65535};
inline constexpr TTypeInfo String{tkLString, "String"};
inline constexpr TTypeInfo WideString{tkWString, "WideString"};
// Indexed by ordinal minus MinValue: 0 gives False, 1 gives True.
inline constexpr const char* BooleanNames[] = {"False", "True"};
inline constexpr TTypeInfo Boolean{tkEnumeration, "Boolean", 0, 1, TFloatType::ftDouble, BooleanNames};
// The two zeros only fill the places of MinValue and MaxValue, so that FloatType can be reached by
// position; a float has no ordinal range here.
inline constexpr TTypeInfo Single{tkFloat, "Single", 0, 0, TFloatType::ftSingle};
inline constexpr TTypeInfo Double{tkFloat, "Double", 0, 0, TFloatType::ftDouble};
// Although the kind is tkFloat, the value travels in TPropValue::Ordinal as ten-thousandths, so
// 12.34 is carried as 123400. Code that handles tkFloat has to look at ftCurr before it picks
// Float or Ordinal.
inline constexpr TTypeInfo Currency{tkFloat, "Currency", 0, 0, TFloatType::ftCurr};
// This and the next two differ from Double, and from each other, in their names alone. A double
// member is described as Double unless the declaration passes one of them.
inline constexpr TTypeInfo TDateTime{tkFloat, "TDateTime", 0, 0, TFloatType::ftDouble};
inline constexpr TTypeInfo TDate{tkFloat, "TDate", 0, 0, TFloatType::ftDouble};
inline constexpr TTypeInfo TTime{tkFloat, "TTime", 0, 0, TFloatType::ftDouble};
inline constexpr TTypeInfo Object{tkClass, "TObject"};
inline constexpr TTypeInfo Interface{tkInterface, "IInterface"};
inline constexpr TTypeInfo Record{tkRecord, "TRecord"};
inline constexpr TTypeInfo Array{tkArray, "TArray"};
inline constexpr TTypeInfo DynArray{tkDynArray, "TDynArray"};

// An enumeration whose values run from `first` on, named in order.
template <size_t N>
constexpr TTypeInfo MakeEnumeration(const char* name, const char* const (&names)[N], int64_t first = 0) {
    // The upper bound follows from the number of names: three names with first = 1 give the range
    // 1 to 3. The enumerators must therefore be consecutive, without gaps. The name array is kept
    // by pointer and must have static lifetime.
    return TTypeInfo{tkEnumeration,        name, first, first + static_cast<int64_t>(N) - 1,
                     TFloatType::ftDouble, names};
}
// The element's description is kept by address, so it must be a long-lived object and not a
// temporary. MinValue and MaxValue stay 0 for the set itself; the range of its elements is found
// through ElementType.
constexpr TTypeInfo MakeSet(const char* name, const TTypeInfo& element) {
    return TTypeInfo{tkSet, name, 0, 0, TFloatType::ftDouble, nullptr, &element};
}
// An event property: its text is the name of the method type.
constexpr TTypeInfo MakeMethod(const char* name) {
    return TTypeInfo{tkMethod, name};
}
} // namespace PropTypes

// Declares the type information of an enumeration; use it in the enumeration's namespace.
//   enum class TPayKind { pkNone, pkAgreement };
//   QOR_ENUMERATION(TPayKind, "TPayKind", 0, "pkNone", "pkAgreement")
#define QOR_ENUMERATION(Enum, TypeName, First, ...)                                                          \
    inline constexpr const char* QorEnumNames_##Enum[] = {__VA_ARGS__};                                      \
    inline constexpr TTypeInfo QorEnumType_##Enum =                                                          \
        PropTypes::MakeEnumeration(TypeName, QorEnumNames_##Enum, First);                                    \
    constexpr const TTypeInfo& EnumTypeInfo(Enum) {                                                          \
        return QorEnumType_##Enum;                                                                           \
    }

// A set of elements of an enumeration E with values from 0 to 31.
template <class E> struct TSetOf {
    using Element = E;
    // Bit n stands for the enumerator whose value is n, so a set of the values 0 and 3 is 1 + 8 =
    // 9.
    uint32_t Bits = 0;

    // The shift is defined for values from 0 to 31 only, and nothing here checks that; the same
    // holds for Include and Exclude.
    bool Contains(E e) const { return (Bits >> static_cast<int>(e)) & 1u; }
    // Returns the set itself so that calls can be chained: from empty, including 0 and then 3
    // gives 1 and then 9. Including an element twice changes nothing.
    TSetOf& Include(E e) {
        Bits |= 1u << static_cast<int>(e);
        return *this;
    }
    // Clears one bit and leaves the others: excluding 3 from 9 gives 1. An element that is absent
    // may be excluded without effect.
    TSetOf& Exclude(E e) {
        Bits &= ~(1u << static_cast<int>(e));
        return *this;
    }
    friend bool operator==(const TSetOf&, const TSetOf&) = default;
};

namespace PropDetail {

// These traits tell the template families apart at compile time. They match the bare type, so a
// const-qualified T matches none of them; that is one reason why GetterOf and SetterOf strip const
// and references first.
template <class T> struct IsComPtr : std::false_type {};
// Interface is the type that FromValue asks an incoming reference for.
template <class I> struct IsComPtr<com::ComPtr<I>> : std::true_type { using Interface = I; };
template <class T> struct IsSet : std::false_type {};
template <class E> struct IsSet<TSetOf<E>> : std::true_type {};
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T> struct IsFunction : std::false_type {};
template <class F> struct IsFunction<std::function<F>> : std::true_type {};
template <class T> struct IsStdArray : std::false_type {};
template <class T, size_t N> struct IsStdArray<std::array<T, N>> : std::true_type {};

// A variable template, so that every set type has one lasting description whose address
// DefaultTypeInfo can return. E{} merely selects the overload of EnumTypeInfo, which is found
// through the namespace of E; this is why QOR_ENUMERATION has to stand in that namespace.
template <class E> inline constexpr TTypeInfo SetTypeOf = PropTypes::MakeSet("", EnumTypeInfo(E{}));

// The property type of a C++ member type.
template <class T> constexpr const TTypeInfo* DefaultTypeInfo() {
    // Types are compared exactly, without conversions: wchar_t is none of the listed integers and
    // ends in the last branch as a record. char, int8_t and uint8_t are three different types and
    // give Char, ShortInt and Byte. The assertion depends on T, so it fires only for a
    // std::function member declared without a type; passing one, for instance from MakeMethod,
    // keeps this function from being instantiated.
    if constexpr (std::is_same_v<T, bool>)
        return &PropTypes::Boolean;
    else if constexpr (std::is_same_v<T, char>)
        return &PropTypes::Char;
    else if constexpr (std::is_same_v<T, char16_t>)
        return &PropTypes::WideChar;
    else if constexpr (std::is_same_v<T, int8_t>)
        return &PropTypes::ShortInt;
    else if constexpr (std::is_same_v<T, uint8_t>)
        return &PropTypes::Byte;
    else if constexpr (std::is_same_v<T, int16_t>)
        return &PropTypes::SmallInt;
    else if constexpr (std::is_same_v<T, uint16_t>)
        return &PropTypes::Word;
    else if constexpr (std::is_same_v<T, int32_t>)
        return &PropTypes::Integer;
    else if constexpr (std::is_same_v<T, uint32_t>)
        return &PropTypes::Cardinal;
    else if constexpr (std::is_same_v<T, int64_t>)
        return &PropTypes::Int64;
    else if constexpr (std::is_same_v<T, float>)
        return &PropTypes::Single;
    else if constexpr (std::is_same_v<T, double>)
        return &PropTypes::Double;
    else if constexpr (std::is_same_v<T, rtl::Currency>)
        return &PropTypes::Currency;
    else if constexpr (std::is_same_v<T, std::string>)
        return &PropTypes::String;
    else if constexpr (std::is_same_v<T, ::WideString>)
        return &PropTypes::WideString;
    else if constexpr (std::is_enum_v<T>)
        return &EnumTypeInfo(T{});
    else if constexpr (IsSet<T>::value)
        return &SetTypeOf<typename T::Element>;
    else if constexpr (std::is_pointer_v<T>)
        return &PropTypes::Object;
    else if constexpr (IsComPtr<T>::value)
        return &PropTypes::Interface;
    else if constexpr (IsVector<T>::value)
        return &PropTypes::DynArray;
    else if constexpr (std::is_array_v<T> || IsStdArray<T>::value)
        return &PropTypes::Array;
    else if constexpr (IsFunction<T>::value)
        static_assert(!sizeof(T), "an event names its method type");
    else
        return &PropTypes::Record;
}

// Values in and out of members. Kinds that a TPropValue does not carry (records, arrays,
// events, object references) are read as nothing and never written: the frame writes none
// of them.
template <class T> void ToValue(const T& v, TPropValue& out) {
    // The branch is chosen at compile time, and a branch sets just the fields of its kind; the
    // rest of out stays as the caller left it, so start with a fresh TPropValue. char must come
    // before the general integer branch to stay within 0 to 255.
    if constexpr (std::is_same_v<T, bool>)
        out.Ordinal = v ? 1 : 0;
    else if constexpr (std::is_same_v<T, char>)
        out.Ordinal = static_cast<unsigned char>(v);
    else if constexpr (std::is_integral_v<T>)
        out.Ordinal = static_cast<int64_t>(v);
    else if constexpr (std::is_floating_point_v<T>)
        out.Float = v;
    else if constexpr (std::is_same_v<T, rtl::Currency>)
        out.Ordinal = v.Raw();
    else if constexpr (std::is_same_v<T, std::string>)
        out.Text = rtl::W(v);
    else if constexpr (std::is_same_v<T, ::WideString>)
        out.Text = v;
    else if constexpr (std::is_enum_v<T>)
        out.Ordinal = static_cast<int64_t>(v);
    else if constexpr (IsSet<T>::value)
        out.Ordinal = v.Bits;
    else if constexpr (std::is_pointer_v<T>) {
        // Set for every pointer, whatever it points at. It need not equal the address in Object:
        // converting to TBusinessObject can move the pointer, since that class is not the first
        // base in TBusinessObjectOf.
        out.Reference = reinterpret_cast<intptr_t>(v);
        // The test needs the complete class of the pointed-to object, so a forward declaration is
        // not enough where the property table is defined. A null pointer gives a null Object.
        if constexpr (std::is_base_of_v<TBusinessObject, std::remove_cv_t<std::remove_pointer_t<T>>>)
            out.Object = const_cast<std::remove_cv_t<std::remove_pointer_t<T>>*>(v);
    } else if constexpr (IsComPtr<T>::value) {
        // No reference is added, so the pointer is good only while the owner keeps its own. A
        // getter read through GetVia must return an interface the object also holds, because the
        // returned ComPtr is gone once GetVia ends.
        out.Interface = v.Get();
    }
}

// The counterpart of ToValue. The casts check no range: an Ordinal of 300 put into a uint8_t
// becomes 44, so the caller must have tested the value against MinValue and MaxValue. For
// pointers, vectors, arrays and records no branch applies and v keeps its value.
template <class T> void FromValue(const TPropValue& in, T& v) {
    if constexpr (std::is_same_v<T, bool>)
        v = in.Ordinal != 0;
    else if constexpr (std::is_integral_v<T>)
        v = static_cast<T>(in.Ordinal);
    else if constexpr (std::is_floating_point_v<T>)
        v = static_cast<T>(in.Float);
    else if constexpr (std::is_same_v<T, rtl::Currency>)
        v = rtl::Currency::FromRaw(in.Ordinal);
    else if constexpr (std::is_same_v<T, std::string>)
        v = rtl::U8(in.Text);
    else if constexpr (std::is_same_v<T, ::WideString>)
        v = in.Text;
    else if constexpr (std::is_enum_v<T>)
        v = static_cast<T>(in.Ordinal);
    else if constexpr (IsSet<T>::value)
        v.Bits = static_cast<uint32_t>(in.Ordinal);
    else if constexpr (IsComPtr<T>::value) {
        // An interface of the wrong kind is not stored.
        v = nullptr;
        // The member has been cleared already, so a nil reference simply leaves it empty; writing
        // nil is how a held interface is given up.
        if (in.Interface)
            v = com::ComPtr<com::IInterface>(in.Interface).template As<typename IsComPtr<T>::Interface>();
    }
}

// Left undefined, so that an argument which is no member pointer fails to compile.
template <class M> struct MemberOf;
// C is the class that declares the member. For an inherited member that is the base class, even
// when the pointer was written as &QorSelf::Member.
template <class C, class T> struct MemberOf<T C::*> {
    using Class = C;
    using Type = T;
};

// Takes a getter apart. It must have no parameters, and one that returns const WideString& is
// treated as returning WideString.
template <class F> struct GetterOf;
template <class C, class R> struct GetterOf<R (C::*)() const> {
    using Class = C;
    using Type = std::remove_cvref_t<R>;
};
// const is part of a member function's type, so non-const getters, such as those
// QOR_TEXT_ACCESSORS makes, need this second form.
template <class C, class R> struct GetterOf<R (C::*)()> {
    using Class = C;
    using Type = std::remove_cvref_t<R>;
};

// A setter must return void and take exactly one argument; its type without const and reference is
// what SetVia builds.
template <class F> struct SetterOf;
template <class C, class A> struct SetterOf<void (C::*)(A)> {
    using Class = C;
    using Type = std::remove_cvref_t<A>;
};

// Each member gets its own function, with the member fixed in the template argument. It needs no
// further data, so a plain function pointer in TPropInfo is enough.
template <auto Member> void GetField(TBusinessObject& self, TPropValue& value) {
    using M = MemberOf<decltype(Member)>;
    // The downcast is not checked: self must really be an object of the class whose table holds
    // this descriptor, or of a descendant.
    ToValue(static_cast<typename M::Class&>(self).*Member, value);
}
// Stores straight into the member; a property whose change has to trigger other work needs a
// setter and QOR_PROPERTY.
template <auto Member> void SetField(TBusinessObject& self, const TPropValue& value) {
    using M = MemberOf<decltype(Member)>;
    FromValue(value, static_cast<typename M::Class&>(self).*Member);
}
template <auto Getter> void GetVia(TBusinessObject& self, TPropValue& value) {
    using G = GetterOf<decltype(Getter)>;
    // A call through a member pointer still dispatches virtually, so a descendant that overrides a
    // virtual getter is read through its own version.
    ToValue((static_cast<typename G::Class&>(self).*Getter)(), value);
}
template <auto Setter> void SetVia(TBusinessObject& self, const TPropValue& value) {
    using S = SetterOf<decltype(Setter)>;
    // The braces matter: FromValue leaves v alone for kinds it does not carry, and the setter then
    // receives a zero or empty value instead of an undefined one.
    typename S::Type v{};
    FromValue(value, v);
    (static_cast<typename S::Class&>(self).*Setter)(std::move(v));
}

// The default type is worked out only when the argument is omitted. The descriptor keeps the
// address of type, so pass a lasting object such as those in PropTypes.
template <auto Member>
constexpr TPropInfo
Field(const char* name,
      const TTypeInfo& type = *DefaultTypeInfo<typename MemberOf<decltype(Member)>::Type>()) {
    return TPropInfo{name, &type, &GetField<Member>, &SetField<Member>};
}
template <auto Member>
constexpr TPropInfo
ReadOnlyField(const char* name,
              const TTypeInfo& type = *DefaultTypeInfo<typename MemberOf<decltype(Member)>::Type>()) {
    // The nil SetProc is what marks the property as having no write access.
    return TPropInfo{name, &type, &GetField<Member>, nullptr};
}
// The property type comes from the getter, but SetVia converts by the setter's parameter, so the
// two must agree. With an int32_t getter and a double setter, the value would be put in Ordinal
// and taken from Float.
template <auto Getter, auto Setter>
constexpr TPropInfo
Property(const char* name,
         const TTypeInfo& type = *DefaultTypeInfo<typename GetterOf<decltype(Getter)>::Type>()) {
    return TPropInfo{name, &type, &GetVia<Getter>, &SetVia<Setter>};
}
template <auto Getter>
constexpr TPropInfo
ReadOnlyProperty(const char* name,
                 const TTypeInfo& type = *DefaultTypeInfo<typename GetterOf<decltype(Getter)>::Type>()) {
    return TPropInfo{name, &type, &GetVia<Getter>, nullptr};
}

} // namespace PropDetail

// In the public part of the class: its metaclass, parent and property table.
#define QOR_BUSINESS_CLASS(Class, Parent)                                                                    \
    using QorSelf = Class;                                                                                   \
    using QorInherited = Parent;                                                                             \
    static const TMetaClass QorClass_;                                                                       \
    static const TPropInfo QorProps_[];                                                                      \
    static const TPropertyTable QorTable_;                                                                   \
    TClass ClassType() const override {                                                                      \
        return &QorClass_;                                                                                   \
    }

// In one source file: the class's own published properties, in order, after its parent's.
#define QOR_DEFINE_BUSINESS_CLASS(Class, ...)                                                                \
    const TPropInfo Class::QorProps_[] = {__VA_OPT__(__VA_ARGS__, ) TPropInfo{}};                            \
    const TPropertyTable Class::QorTable_{Class::QorProps_,                                                  \
                                          static_cast<int32_t>(std::size(Class::QorProps_)) - 1};            \
    const TMetaClass Class::QorClass_{#Class, &Class::QorInherited::QorClass_, &Class::QorTable_,            \
                                      &BusinessObjectCreate<Class>,                                          \
                                      &BusinessObjectCreateWithPropList<Class>};

// Entries of QOR_DEFINE_BUSINESS_CLASS. The property is named after the member; a last
// argument gives a type other than the member's own (PropTypes::TDate, an enumeration...).
#define QOR_FIELD(Member, ...) PropDetail::Field<&QorSelf::Member>(#Member __VA_OPT__(, ) __VA_ARGS__)
// QorSelf resolves because the entry is expanded inside the initialiser of the class's own static
// table, which also gives it access to private members.
#define QOR_READONLY_FIELD(Member, ...)                                                                      \
    PropDetail::ReadOnlyField<&QorSelf::Member>(#Member __VA_OPT__(, ) __VA_ARGS__)
// Name becomes the published name and need not be a member. Getter and Setter must not be
// overloaded, since the template argument could not tell which one is meant.
#define QOR_PROPERTY(Name, Getter, Setter, ...)                                                              \
    PropDetail::Property<&QorSelf::Getter, &QorSelf::Setter>(#Name __VA_OPT__(, ) __VA_ARGS__)
#define QOR_READONLY_PROPERTY(Name, Getter, ...)                                                             \
    PropDetail::ReadOnlyProperty<&QorSelf::Getter>(#Name __VA_OPT__(, ) __VA_ARGS__)

// Accessors of a plain field behind an interface slot, for the item classes of the payment services.
#define QOR_TEXT_ACCESSORS(Name)                                                                             \
    WideString STDCALL Get##Name() override {                                                                \
        return Name;                                                                                         \
    }                                                                                                        \
    void STDCALL Set##Name(const WideString& value) override {                                               \
        Name = value;                                                                                        \
    }
// Name must be an existing member, and both functions must match virtual ones in a base, or
// override fails to compile. A Type containing a comma needs an alias, because the preprocessor
// would split it.
#define QOR_VALUE_ACCESSORS(Type, Name)                                                                      \
    Type STDCALL Get##Name() override {                                                                      \
        return Name;                                                                                         \
    }                                                                                                        \
    void STDCALL Set##Name(Type value) override {                                                            \
        Name = value;                                                                                        \
    }
// The getter hands its result out through a parameter, so GetterOf does not match it and it cannot
// serve QOR_PROPERTY; publish the member itself with QOR_FIELD instead.
#define QOR_INTERFACE_ACCESSORS(Type, Name)                                                                  \
    void STDCALL Get##Name(Type** out) override {                                                            \
        com::SetOut(out, Name);                                                                              \
    }                                                                                                        \
    void STDCALL Set##Name(Type* value) override {                                                           \
        Name = value;                                                                                        \
    }
