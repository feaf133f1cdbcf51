// The property-bag business object: TBusinessObject, base of every manager and item, and
// IBusinessObject, through which other plug-ins and the host read and write its published
// properties by index or by name as text. What a reader needs travels with the instance: the
// property list points at descriptors whose accessors are the owning module's code, so an
// object made in one plug-in reads the same in another, without type information of ours.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "com/ComPtr.h"
#include "f_BusinessIntf_Class.h"
#include "rtl/SysUtils.h"
#include "rtl/WideString.h"

using rtl::WideString;

class TBusinessObject;

struct IBusinessObject : com::IInterface {
    QOR_INTERFACE_ID("{925E9B5F-73A0-40C5-BA2A-36DFC8282801}");
    virtual void STDCALL GetTag(WideString& text) = 0;                                        // 3
    virtual int32_t STDCALL GetRefCount() = 0;                                                // 4
    virtual int32_t STDCALL GetPropertyKind(int32_t index) = 0;                               // 5
    virtual int32_t STDCALL GetPropertyKindByName(const WideString& path) = 0;                // 6: -1 none
    virtual int32_t STDCALL GetPropertyCount() = 0;                                           // 7
    virtual void STDCALL GetPropertyName(int32_t index, WideString& name) = 0;                // 8
    virtual void STDCALL GetPropertyText(int32_t index, WideString& text) = 0;                // 9
    virtual void STDCALL GetPropertyTextByName(const WideString& path, WideString& text) = 0; // 10
    virtual void STDCALL SetTag(const WideString& text) = 0;                                  // 11
    virtual void STDCALL SetPropertyText(int32_t index, const WideString& text) = 0;          // 12
    virtual void STDCALL SetPropertyTextByName(const WideString& path, const WideString& text) = 0; // 13
    virtual TBusinessObject* STDCALL GetInstance() = 0;                                             // 14
    virtual void STDCALL AssignFrom(IBusinessObject* source) = 0;                                   // 15
    virtual void STDCALL Clear() = 0;                                                               // 16
    virtual bool STDCALL HasProperty(const WideString& path) = 0;                                   // 17
    virtual int32_t STDCALL IndexOfProperty(const WideString& name) = 0; // 18: -1 none

protected:
    ~IBusinessObject() = default;
};

// Our own addition to the contract: a slot never raises, so a caller in another module asks
// here why its last SetPropertyText, SetPropertyTextByName or AssignFrom on the object was
// refused. IBusinessObject cannot grow a slot 19, which every extending interface uses, so
// every business object answers this interface through QueryInterface.
struct IBusinessObjectRefusal : com::IInterface {
    QOR_INTERFACE_ID("{6F1D2C4B-8E3A-4B57-9C21-5A7E0D4F3B92}");
    // 3: the refusal's text, several joined by CR LF; empty when the last write succeeded.
    virtual void STDCALL GetLastRefusal(WideString& text) = 0;

protected:
    ~IBusinessObjectRefusal() = default;
};

// The last refusal of a write to the object; empty for nil or an object without the interface.
WideString LastRefusalOf(IBusinessObject* object);

// The codes of GetPropertyKind. 7 is never produced.
namespace PropertyKind {
inline constexpr int32_t NotFound = -1;
inline constexpr int32_t Integer = 0;
inline constexpr int32_t Text = 1;
inline constexpr int32_t Float = 2;
inline constexpr int32_t Currency = 3;
inline constexpr int32_t Date = 4;
inline constexpr int32_t Time = 5;
inline constexpr int32_t DateTime = 6;
inline constexpr int32_t Enumeration = 8;
inline constexpr int32_t Set = 9;
inline constexpr int32_t Object = 10;
inline constexpr int32_t Method = 11;
inline constexpr int32_t Array = 12;
inline constexpr int32_t Variant = 13;
inline constexpr int32_t Record = 14;
inline constexpr int32_t Interface = 15;
inline constexpr int32_t Int64 = 16;
inline constexpr int32_t DynArray = 17;
inline constexpr int32_t Other = 255;
} // namespace PropertyKind

// Type information of a published property, in the terms of the original's run-time types.
enum class TTypeKind : uint8_t {
    tkUnknown,
    tkInteger,
    tkChar,
    tkEnumeration,
    tkFloat,
    tkString,
    tkSet,
    tkClass,
    tkMethod,
    tkWChar,
    tkLString,
    tkWString,
    tkVariant,
    tkArray,
    tkRecord,
    tkInterface,
    tkInt64,
    tkDynArray,
};

enum class TFloatType : uint8_t { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };

struct TTypeInfo {
    TTypeKind Kind = TTypeKind::tkUnknown;
    const char* Name = "";
    // Ordinal kinds (integers, characters, enumerations, Int64): the type's range.
    int64_t MinValue = 0;
    int64_t MaxValue = 0;
    TFloatType FloatType = TFloatType::ftDouble;
    // Enumerations: the names of MinValue .. MaxValue.
    const char* const* Names = nullptr;
    // Sets: the enumeration of the elements; bit n holds the element of ordinal MinValue + n.
    const TTypeInfo* ElementType = nullptr;
};

// A property's value on its way to or from the object. Which member counts follows the kind.
struct TPropValue {
    int64_t Ordinal = 0; // integers, characters, enumerations, set bits, Int64, Currency (1/10000)
    double Float = 0;    // floats other than Currency
    WideString Text;     // strings; a variant's text
    // Object properties: the reference as a number, and the object when it is a business object.
    intptr_t Reference = 0;
    TBusinessObject* Object = nullptr;
    // Interface properties: the reference the owner holds, not counted.
    com::IInterface* Interface = nullptr;
};

using TPropGetter = void (*)(TBusinessObject& self, TPropValue& value);
using TPropSetter = void (*)(TBusinessObject& self, const TPropValue& value);

// A published property: name, type, and the accessors (nil: no read or no write access).
struct TPropInfo {
    const char* Name = nullptr;
    const TTypeInfo* PropType = nullptr;
    TPropGetter GetProc = nullptr;
    TPropSetter SetProc = nullptr;
};

// Errors of the run-time library around properties.
class EInvalidPointer : public rtl::Exception {
public:
    EInvalidPointer() : rtl::Exception("Invalid pointer operation") {}
};
class EPropertyConvertError : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};
class EVariantTypeCastError : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

// The state and the work of a business object. The interface slots are implemented by
// TBusinessObjectOf<I> below, which forwards to the same-named members here: those never
// raise (a failure is logged as "[Class.Operation]message"). Code inside a module that wants
// the worded failures calls WritePropertyText, WritePropertyTextByName and CopyPropertiesFrom.
class TBusinessObject {
public:
    static const TMetaClass QorClass_;

    TBusinessObject() = default;
    TBusinessObject(const TBusinessObject&) = delete;
    TBusinessObject& operator=(const TBusinessObject&) = delete;

    virtual TClass ClassType() const { return &QorClass_; }
    const char* ClassName() const { return ClassType()->ClassName; }

    // Destroys an object that no interface reference holds; raises EInvalidPointer otherwise.
    void Free();

    // The reference count; every change is interlocked.
    int32_t AddRefCount();
    int32_t ReleaseCount();
    int32_t GetRefCount() const { return RefCount_.load(); }
    // When set, every count change is written as a debug text. Nothing in the system sets it.
    bool LogRefCount = false;

    // Replaces the class's own list by one that the caller keeps alive (CreateWithPropList).
    void UsePropList(int32_t count, const TPropInfo* const* propList);

    const TPropInfo* PropertyInfo(int32_t index) const;
    const TPropInfo* FindProperty(std::u16string_view name) const;

    void GetTag(WideString& text) const;
    void SetTag(const WideString& text);
    int32_t GetPropertyCount() const;
    void GetPropertyName(int32_t index, WideString& name) const;
    int32_t IndexOfProperty(std::u16string_view name) const;
    int32_t GetPropertyKind(int32_t index) const;
    int32_t GetPropertyKindByName(std::u16string_view path);
    bool HasProperty(std::u16string_view path);
    void GetPropertyText(int32_t index, WideString& text);
    void GetPropertyTextByName(std::u16string_view path, WideString& text);
    void SetPropertyText(int32_t index, const WideString& text);
    void SetPropertyTextByName(std::u16string_view path, const WideString& text);
    void AssignFrom(IBusinessObject* source);
    void Clear();

    // Text in by the property's type; raises the worded range or format failure.
    virtual void SetPropertyValueText(const TPropInfo& prop, const WideString& text);
    // The raising forms of SetPropertyText, SetPropertyTextByName and AssignFrom.
    void WritePropertyText(int32_t index, const WideString& text);
    void WritePropertyTextByName(std::u16string_view path, const WideString& text);
    void CopyPropertiesFrom(IBusinessObject* source);
    void GetLastRefusal(WideString& text) const;

protected:
    virtual ~TBusinessObject();

private:
    void EnsurePropList() const;
    void ReleasePropList() const;
    std::string QualifiedName(const char* operation) const;
    template <class Write> void Refusing(const char* operation, Write write);

    // A loaded list holds many objects and hardly one has a tag or a refusal: those two texts
    // live in a block of their own, made when one is first set.
    struct TSeldomSet {
        WideString Tag;
        WideString LastRefusal;
    };
    TSeldomSet& SeldomSet();

    mutable bool OwnsPropList_ = false;
    mutable bool PropListReady_ = false;
    std::atomic<int32_t> RefCount_{0};
    mutable const TPropInfo* const* PropList_ = nullptr;
    mutable int32_t PropCount_ = 0;
    std::unique_ptr<TSeldomSet> SeldomSet_;
};

// Implements the slots of I (an interface that extends IBusinessObject) and of the other
// interfaces listed, for a descendant of TBusinessObject.
template <class I, class... Others>
class TBusinessObjectOf : public I, public Others..., public IBusinessObjectRefusal, public TBusinessObject {
    static_assert(std::is_base_of_v<IBusinessObject, I>);

public:
    com::HRESULT STDCALL QueryInterface(const com::TGUID& iid, void** obj) override {
        if (!obj) return com::E_POINTER;
        *obj = nullptr;
        if (iid == com::IInterface::IID || iid == IBusinessObject::IID || iid == I::IID)
            *obj = static_cast<I*>(this);
        else if (iid == IBusinessObjectRefusal::IID)
            *obj = static_cast<IBusinessObjectRefusal*>(this);
        else
            ((iid == Others::IID && !*obj ? (*obj = static_cast<Others*>(this), true) : false), ...);
        if (!*obj) return com::E_NOINTERFACE;
        AddRefCount();
        return com::S_OK;
    }
    int32_t STDCALL _AddRef() override { return AddRefCount(); }
    int32_t STDCALL _Release() override { return ReleaseCount(); }

    void STDCALL GetTag(WideString& text) override { TBusinessObject::GetTag(text); }
    int32_t STDCALL GetRefCount() override { return TBusinessObject::GetRefCount(); }
    int32_t STDCALL GetPropertyKind(int32_t index) override {
        return TBusinessObject::GetPropertyKind(index);
    }
    int32_t STDCALL GetPropertyKindByName(const WideString& path) override {
        return TBusinessObject::GetPropertyKindByName(path);
    }
    int32_t STDCALL GetPropertyCount() override { return TBusinessObject::GetPropertyCount(); }
    void STDCALL GetPropertyName(int32_t index, WideString& name) override {
        TBusinessObject::GetPropertyName(index, name);
    }
    void STDCALL GetPropertyText(int32_t index, WideString& text) override {
        TBusinessObject::GetPropertyText(index, text);
    }
    void STDCALL GetPropertyTextByName(const WideString& path, WideString& text) override {
        TBusinessObject::GetPropertyTextByName(path, text);
    }
    void STDCALL SetTag(const WideString& text) override { TBusinessObject::SetTag(text); }
    void STDCALL SetPropertyText(int32_t index, const WideString& text) override {
        TBusinessObject::SetPropertyText(index, text);
    }
    void STDCALL SetPropertyTextByName(const WideString& path, const WideString& text) override {
        TBusinessObject::SetPropertyTextByName(path, text);
    }
    TBusinessObject* STDCALL GetInstance() override { return this; }
    void STDCALL AssignFrom(IBusinessObject* source) override { TBusinessObject::AssignFrom(source); }
    void STDCALL Clear() override { TBusinessObject::Clear(); }
    bool STDCALL HasProperty(const WideString& path) override { return TBusinessObject::HasProperty(path); }
    int32_t STDCALL IndexOfProperty(const WideString& name) override {
        return TBusinessObject::IndexOfProperty(name);
    }
    void STDCALL GetLastRefusal(WideString& text) override {
        try {
            TBusinessObject::GetLastRefusal(text);
        } catch (...) {
            text.clear();
        }
    }

protected:
    ~TBusinessObjectOf() override = default;
};

// The two virtual constructors of a class T, for its metaclass.
template <class T> com::IInterface* STDCALL BusinessObjectCreate() {
    if constexpr (std::is_abstract_v<T>) {
        return nullptr;
    } else {
        T* object = new T();
        object->AddRefCount();
        return static_cast<IBusinessObject*>(object);
    }
}
template <class T>
com::IInterface* STDCALL BusinessObjectCreateWithPropList(int32_t count, const TPropInfo* const* propList) {
    if constexpr (std::is_abstract_v<T>) {
        return nullptr;
    } else {
        T* object = new T();
        object->UsePropList(count, propList);
        object->AddRefCount();
        return static_cast<IBusinessObject*>(object);
    }
}
