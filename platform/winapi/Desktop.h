// The desktop: screen size, colour depth, taskbar and work area, scroll-bar sizes and the
// cursor position. On a real display the class library sets them from the screen (the
// taskbar is what the work area leaves of it); offscreen there is no real desktop, so they
// keep the values of a common office screen, which tests change.
#pragma once

#include <cstdint>

#include "winapi/Types.h"
#include "winapi/WinApiExport.h"

namespace winapi {

struct DesktopMetrics {
    int32_t screenWidth = 1920;
    int32_t screenHeight = 1080;
    int32_t bitsPerPixel = 32;
    // The taskbar window (class "Shell_TrayWnd") exists only while this is set.
    bool hasTaskbar = true;
    RECT taskbarRect{0, 1040, 1920, 1080};
    int32_t vScrollWidth = 17;
    int32_t hScrollHeight = 17;
    int32_t hThumbWidth = 17;
    int32_t vThumbHeight = 17;
};

QOR_WINAPI DesktopMetrics GetDesktopMetrics();
// Answers the former metrics; the taskbar window follows.
QOR_WINAPI DesktopMetrics SetDesktopMetrics(const DesktopMetrics& metrics);

inline constexpr int32_t SM_CXSCREEN = 0;
inline constexpr int32_t SM_CYSCREEN = 1;
inline constexpr int32_t SM_CXVSCROLL = 2;
inline constexpr int32_t SM_CYHSCROLL = 3;
inline constexpr int32_t SM_CYVTHUMB = 9;
inline constexpr int32_t SM_CXHTHUMB = 10;
QOR_WINAPI int32_t GetSystemMetrics(int32_t index);

// The screen minus the taskbar along the edge it stands at.
inline constexpr UINT SPI_GETWORKAREA = 0x0030;
QOR_WINAPI bool SystemParametersInfoW(UINT action, UINT param, void* value, UINT flags);
QOR_WINAPI RECT GetWorkArea();
QOR_WINAPI int32_t ScreenBitsPerPixel();

QOR_WINAPI bool GetCursorPos(POINT* point);
QOR_WINAPI bool SetCursorPos(int32_t x, int32_t y);

// The window that stands for the whole screen.
QOR_WINAPI HWND GetDesktopWindow();

} // namespace winapi
