// The current withholding agent, whose identifier scopes every local table row.
#pragma once

#include <cstdint>

#include "com/Interface.h"
#include "rtl/WideString.h"

using rtl::WideString;

// The current withholding agent.
struct IKjywrInfo : com::IInterface {
    QOR_RESERVED_SLOT(3)
    QOR_RESERVED_SLOT(4)
    QOR_RESERVED_SLOT(5)
    QOR_RESERVED_SLOT(6)
    QOR_RESERVED_SLOT(7)
    QOR_RESERVED_SLOT(8)
    QOR_RESERVED_SLOT(9)
    QOR_RESERVED_DECADE(1) // 10-19
    QOR_RESERVED_SLOT(20)
    QOR_RESERVED_SLOT(21)
    QOR_RESERVED_SLOT(22)
    // The agent identifier that scopes every local table row.
    virtual int32_t STDCALL GetKJYWRID() = 0; // 23
    QOR_RESERVED_SLOT(24)
    QOR_RESERVED_SLOT(25)
    QOR_RESERVED_SLOT(26)
    QOR_RESERVED_SLOT(27)
    QOR_RESERVED_SLOT(28)
    // Registration number.
    virtual WideString STDCALL GetDJXH() = 0; // 29
    QOR_RESERVED_SLOT(30)
    QOR_RESERVED_SLOT(31)
    // Taxpayer identification number.
    virtual WideString STDCALL GetNSRSBH() = 0;   // 32
    virtual WideString STDCALL GetExtraKey() = 0; // 33
    QOR_RESERVED_SLOT(34)
    QOR_RESERVED_SLOT(35)
    QOR_RESERVED_SLOT(36)
    QOR_RESERVED_SLOT(37)
    QOR_RESERVED_SLOT(38)
    QOR_RESERVED_SLOT(39)
    // Taxpayer name.
    virtual WideString STDCALL GetNSRMC() = 0; // 40
    // Not numbered by the contract; placed after the highest numbered slot.
    // Tax office code.
    virtual WideString STDCALL GetSWJGDM() = 0; // 41
    // Tax office name.
    virtual WideString STDCALL GetSWJGMC() = 0; // 42

protected:
    ~IKjywrInfo() = default;
};
