// The host settings store: texts by section and key.
#pragma once

#include <cstdint>

#include "com/Interface.h"
#include "rtl/WideString.h"

using rtl::WideString;

// Settings by section and key.
struct IUserSettings : com::IInterface {
    // Placeholders for slots 3 to 37 (3-9, two decades for 10-29, then 30-37), so that ReadString
    // lands on 38 and WriteString on 39. Both calls go by position, so the count must not change.
    QOR_RESERVED_SLOT(3)
    QOR_RESERVED_SLOT(4)
    QOR_RESERVED_SLOT(5)
    QOR_RESERVED_SLOT(6)
    QOR_RESERVED_SLOT(7)
    QOR_RESERVED_SLOT(8)
    QOR_RESERVED_SLOT(9)
    QOR_RESERVED_DECADE(1) // 10-19
    QOR_RESERVED_DECADE(2) // 20-29
    QOR_RESERVED_SLOT(30)
    QOR_RESERVED_SLOT(31)
    QOR_RESERVED_SLOT(32)
    QOR_RESERVED_SLOT(33)
    QOR_RESERVED_SLOT(34)
    QOR_RESERVED_SLOT(35)
    QOR_RESERVED_SLOT(36)
    QOR_RESERVED_SLOT(37)
    virtual void STDCALL ReadString(const WideString& section, const WideString& key,
                                    const WideString& defaultValue, WideString& value) = 0; // 38
    virtual void STDCALL WriteString(const WideString& section, const WideString& key,
                                     const WideString& value) = 0; // 39

protected:
    // Protected and non-virtual: a holder cannot delete through the interface, and no slot is
    // added.
    ~IUserSettings() = default;
};
