// The host code dictionaries, among them the identity-document types.
#pragma once

#include <cstdint>

#include "com/ComPtr.h"
#include "rtl/WideString.h"

using rtl::WideString;

// The dictionary of identity-document types.
struct IZZLXCodeDict : com::IInterface {
    QOR_RESERVED_SLOT(3)
    QOR_RESERVED_SLOT(4)
    QOR_RESERVED_SLOT(5)
    QOR_RESERVED_SLOT(6)
    QOR_RESERVED_SLOT(7)
    QOR_RESERVED_SLOT(8)
    // The name of an ID-type code.
    virtual WideString STDCALL GetMCByDM(const WideString& code) = 0; // 9
    // Not numbered by the contract; placed after the highest numbered slot.
    // The code of an ID-type value.
    virtual WideString STDCALL LookupDM(const WideString& value) = 0; // 10

protected:
    ~IZZLXCodeDict() = default;
};

// The host code dictionaries.
struct ICodeDictManager : com::IInterface {
    QOR_INTERFACE_ID("{5E66734C-D7F6-412E-BB11-75A736E78733}");
    QOR_RESERVED_SLOT(3)
    QOR_RESERVED_SLOT(4)
    QOR_RESERVED_SLOT(5)
    QOR_RESERVED_SLOT(6)
    QOR_RESERVED_SLOT(7)
    QOR_RESERVED_SLOT(8)
    QOR_RESERVED_SLOT(9)
    QOR_RESERVED_DECADE(1) // 10-19
    virtual void STDCALL GetZZLXCodeDict(IZZLXCodeDict** dict) = 0; // 20

protected:
    ~ICodeDictManager() = default;
};

// The singleton; raises "创建编码字典访问接口失败！".
void GetCodeDictManager(com::ComPtr<ICodeDictManager>& manager);
// The identity-document types of the code-dictionary manager.
void GetZZLXCodeDict(com::ComPtr<IZZLXCodeDict>& dict);
