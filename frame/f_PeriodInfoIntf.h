// The current period of the host.
#pragma once

#include <cstdint>

#include "com/Interface.h"
#include "rtl/WideString.h"

using rtl::WideString;

// The current period.
struct IPeriodInfo : com::IInterface {
    QOR_RESERVED_SLOT(3)
    QOR_RESERVED_SLOT(4)
    QOR_RESERVED_SLOT(5)
    QOR_RESERVED_SLOT(6)
    QOR_RESERVED_SLOT(7)
    QOR_RESERVED_SLOT(8)
    QOR_RESERVED_SLOT(9)
    QOR_RESERVED_SLOT(10)
    // A text that names the current period.
    virtual WideString STDCALL GetPeriodKey() = 0; // 11
    // Not numbered by the contract; placed after the highest numbered slot.
    // The current income month.
    virtual WideString STDCALL GetCurrentSDYF() = 0; // 12

protected:
    ~IPeriodInfo() = default;
};
