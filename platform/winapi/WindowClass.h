// Window classes of the process. A class record's lpfnWndProc field holds any address
// (the host stores the address of its factory record there), so it is never called; a
// class whose record holds a window procedure keeps it in windowProc.
#pragma once

#include <cstdint>

#include "winapi/Types.h"
#include "winapi/WinApiExport.h"

namespace winapi {

using HINSTANCE = intptr_t;

inline constexpr uint32_t CS_GLOBALCLASS = 0x4000;

struct WNDCLASSW {
    uint32_t style = 0;
    intptr_t lpfnWndProc = 0;
    int32_t cbClsExtra = 0;
    int32_t cbWndExtra = 0;
    HINSTANCE hInstance = 0;
    intptr_t hIcon = 0;
    intptr_t hCursor = 0;
    intptr_t hbrBackground = 0;
    const char16_t* lpszMenuName = nullptr;
    const char16_t* lpszClassName = nullptr;
    // The class's window procedure; nullptr when the record holds none.
    WNDPROC windowProc = nullptr;
};

// 0 when the name is empty or already registered for that instance (or globally).
QOR_WINAPI ATOM RegisterClassW(const WNDCLASSW& wc);
// Finds a class of `instance` or a global class; names compare without regard to case.
QOR_WINAPI bool GetClassInfoW(HINSTANCE instance, const char16_t* className, WNDCLASSW* out);
QOR_WINAPI bool UnregisterClassW(const char16_t* className, HINSTANCE instance);

} // namespace winapi
