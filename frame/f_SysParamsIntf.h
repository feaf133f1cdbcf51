// System parameters of the host.
#pragma once

#include <cstdint>

#include "com/Interface.h"

// System parameters of the host.
struct ISysParams : com::IInterface {
    // The reserved entries only hold vtable positions, counted from 3 because the three COM base
    // methods take 0 to 2. A decade stands for ten slots, so 3-9, thirteen decades and 140-145
    // bring GetAutoFeedbackTicks to 146; one entry more or less would send the call to another
    // host method.
    QOR_RESERVED_SLOT(3)
    QOR_RESERVED_SLOT(4)
    QOR_RESERVED_SLOT(5)
    QOR_RESERVED_SLOT(6)
    QOR_RESERVED_SLOT(7)
    QOR_RESERVED_SLOT(8)
    QOR_RESERVED_SLOT(9)
    QOR_RESERVED_DECADE(1) // 10-19
    QOR_RESERVED_DECADE(2) // 20-29
    QOR_RESERVED_DECADE(3) // 30-39
    QOR_RESERVED_DECADE(4) // 40-49
    QOR_RESERVED_DECADE(5) // 50-59
    QOR_RESERVED_DECADE(6) // 60-69
    QOR_RESERVED_DECADE(7) // 70-79
    QOR_RESERVED_DECADE(8) // 80-89
    QOR_RESERVED_DECADE(9) // 90-99
    QOR_RESERVED_DECADE(10) // 100-109
    QOR_RESERVED_DECADE(11) // 110-119
    QOR_RESERVED_DECADE(12) // 120-129
    QOR_RESERVED_DECADE(13) // 130-139
    QOR_RESERVED_SLOT(140)
    QOR_RESERVED_SLOT(141)
    QOR_RESERVED_SLOT(142)
    QOR_RESERVED_SLOT(143)
    QOR_RESERVED_SLOT(144)
    QOR_RESERVED_SLOT(145)
    // Ticks the feedback wait dialog counts.
    virtual int32_t STDCALL GetAutoFeedbackTicks() = 0; // 146

protected:
    // Non-virtual, so it takes no vtable slot.
    ~ISysParams() = default;
};
