// Host list interfaces: the named class list that holds the service-class registry, and
// the name=value string lists of report parameters.
#pragma once

#include <cstdint>

#include "com/Interface.h"
#include "rtl/WideString.h"

using rtl::WideString;

// A list of names with an object each; the registry stores class references as objects.
struct INamedClassList : com::IInterface {
    QOR_RESERVED_SLOT(3)
    QOR_RESERVED_SLOT(4)
    QOR_RESERVED_SLOT(5)
    QOR_RESERVED_SLOT(6)
    virtual void* STDCALL GetObject(int32_t index) = 0; // 7
    QOR_RESERVED_SLOT(8)
    QOR_RESERVED_SLOT(9)
    QOR_RESERVED_SLOT(10)
    QOR_RESERVED_SLOT(11)
    virtual void STDCALL PutObject(int32_t index, void* object) = 0; // 12
    QOR_RESERVED_SLOT(13)
    QOR_RESERVED_SLOT(14)
    virtual int32_t STDCALL AddObject(const WideString& name, void* object) = 0; // 15
    QOR_RESERVED_SLOT(16)
    QOR_RESERVED_SLOT(17)
    virtual int32_t STDCALL IndexOf(const WideString& name) = 0; // 18
    QOR_RESERVED_SLOT(19)
    QOR_RESERVED_SLOT(20)
    virtual void STDCALL Delete(int32_t index) = 0; // 21
    // Not numbered by the contract; placed after the highest numbered slot.
    virtual int32_t STDCALL GetCount() = 0;                            // 22
    virtual void STDCALL GetName(int32_t index, WideString& name) = 0; // 23

protected:
    ~INamedClassList() = default;
};

// Report parameters as name=value narrow texts (code page 936).
struct IStringList : com::IInterface {
    // Not numbered by the contract.
    virtual void STDCALL SetValue(const char* name, const char* value) = 0; // 3
    virtual int32_t STDCALL GetCount() = 0;                                 // 4
    virtual void STDCALL GetValue(const char* name, WideString& value) = 0; // 5

protected:
    ~IStringList() = default;
};

struct IListService : com::IInterface {
    QOR_RESERVED_SLOT(3)
    QOR_RESERVED_SLOT(4)
    virtual void STDCALL CreateNamedClassList(int32_t kind, INamedClassList** list) = 0; // 5
    // Not numbered by the contract.
    virtual void STDCALL CreateStringList(IStringList** list) = 0; // 6

protected:
    ~IListService() = default;
};
