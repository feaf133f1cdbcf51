// The host debugger that every log line of the system goes to.
#pragma once

#include <cstdint>

#include "com/Interface.h"
#include "rtl/WideString.h"

using rtl::WideString;

// Narrow texts are code page 936, zero-terminated; wide texts UTF-16.
struct IDebugger : com::IInterface {
    // Slots are found by position: 0 to 2 belong to IInterface, so this one is 3, and adding or
    // removing a method here would shift those after it.
    virtual bool STDCALL GetActive() = 0; // 3
    QOR_RESERVED_SLOT(4)
    QOR_RESERVED_SLOT(5)
    QOR_RESERVED_SLOT(6)
    QOR_RESERVED_SLOT(7)
    QOR_RESERVED_SLOT(8)
    QOR_RESERVED_SLOT(9)
    QOR_RESERVED_DECADE(1) // 10-19
    QOR_RESERVED_SLOT(20)
    virtual void STDCALL EnterMethod(const WideString& method, const WideString& extra) = 0; // 21
    virtual void STDCALL LeaveMethod(const WideString& method, const WideString& extra) = 0; // 22
    // Holds 23 and 24 so that WriteDebug lands on 25.
    QOR_RESERVED_SLOT(23)
    QOR_RESERVED_SLOT(24)
    virtual void STDCALL WriteDebug(const char* msg, const char* extra, int32_t level) = 0; // 25
    // Ten reserved slots, 26 to 35, keep WriteError at 36.
    QOR_RESERVED_SLOT(26)
    QOR_RESERVED_SLOT(27)
    QOR_RESERVED_SLOT(28)
    QOR_RESERVED_SLOT(29)
    QOR_RESERVED_SLOT(30)
    QOR_RESERVED_SLOT(31)
    QOR_RESERVED_SLOT(32)
    QOR_RESERVED_SLOT(33)
    QOR_RESERVED_SLOT(34)
    QOR_RESERVED_SLOT(35)
    virtual void STDCALL WriteError(const char* msg, const char* extra, int32_t level) = 0; // 36
    QOR_RESERVED_SLOT(37)
    QOR_RESERVED_SLOT(38)
    virtual void STDCALL WriteDetail(const WideString& msg, const WideString& extra, int32_t level) = 0; // 39
    // Takes UTF-16 where WriteError takes code page 936, so the two are not interchangeable.
    virtual void STDCALL WriteErrorW(const WideString& msg, const WideString& extra, int32_t level) = 0; // 40

protected:
    // Protected and non-virtual: callers cannot delete through the interface, and it takes no
    // slot.
    ~IDebugger() = default;
};
