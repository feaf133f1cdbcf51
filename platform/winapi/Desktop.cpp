/*
 * Answers questions about the screen, work area and cursor from settings in the shared state, not
 * from a real display. The public functions here take the state's mutex, while EnsureSystemWindows
 * and WorkAreaLocked expect the caller to hold it. The desktop and taskbar windows are made on
 * demand, and SetDesktopMetrics resizes, makes or drops them to match. The work area is not stored
 * but worked out from the metrics on request.
 */
#include "winapi/Desktop.h"

#include <utility>

#include "winapi/WindowTable.h"

namespace winapi {

using namespace detail;

// Makes only what is missing, so repeated calls are harmless.
void detail::EnsureSystemWindows(State& s) {
    if (s.desktopWindow == 0)
        s.desktopWindow =
            NewSystemWindow(s, u"#32769", RECT{0, 0, s.desktop.screenWidth, s.desktop.screenHeight});
    if (s.desktop.hasTaskbar && s.taskbar == 0) {
        s.taskbar = NewSystemWindow(s, u"Shell_TrayWnd", s.desktop.taskbarRect);
        // The taskbar stays above the other windows.
        s.windows[s.taskbar]->exStyle |= WS_EX_TOPMOST;
        // Moves the new handle from the end of topLevel to the front; this relies on
        // NewSystemWindow having just appended it.
        s.topLevel.pop_back();
        s.topLevel.insert(s.topLevel.begin(), s.taskbar);
    }
}

namespace {

RECT WorkAreaLocked() {
    const DesktopMetrics& d = S().desktop;
    RECT screen{0, 0, d.screenWidth, d.screenHeight};
    if (!d.hasTaskbar) return screen;
    const RECT& t = d.taskbarRect;
    // Only a bar that spans a whole edge to edge length cuts the area. With the default bar at top
    // 1040 on a 1920 by 1080 screen, fullWidth holds and the bottom becomes 1040; a bar that spans
    // neither way leaves the full screen.
    bool fullWidth = t.left <= 0 && t.right >= d.screenWidth;
    bool fullHeight = t.top <= 0 && t.bottom >= d.screenHeight;
    if (fullWidth && t.top > 0)
        screen.bottom = t.top;
    else if (fullWidth)
        screen.top = t.bottom;
    else if (fullHeight && t.left > 0)
        screen.right = t.left;
    else if (fullHeight)
        screen.left = t.right;
    return screen;
}

} // namespace

DesktopMetrics GetDesktopMetrics() {
    std::lock_guard lock(S().mutex);
    return S().desktop;
}

DesktopMetrics SetDesktopMetrics(const DesktopMetrics& metrics) {
    HWND gone = 0;
    DesktopMetrics former;
    {
        std::lock_guard lock(S().mutex);
        former = S().desktop;
        // Stored before EnsureSystemWindows, which reads these metrics to decide whether a taskbar
        // is needed.
        S().desktop = metrics;
        EnsureSystemWindows(S());
        if (WindowRecord* d = Find(S().desktopWindow))
            d->bounds = RECT{0, 0, metrics.screenWidth, metrics.screenHeight};
        if (metrics.hasTaskbar) {
            if (WindowRecord* t = Find(S().taskbar)) t->bounds = metrics.taskbarRect;
        } else {
            // The handle is cleared under the lock, so a later call can make a new taskbar, and
            // the window is destroyed once the lock is released.
            gone = std::exchange(S().taskbar, 0);
        }
    }
    if (gone) DestroyWindow(gone);
    return former;
}

int32_t GetSystemMetrics(int32_t index) {
    std::lock_guard lock(S().mutex);
    const DesktopMetrics& d = S().desktop;
    switch (index) {
    case SM_CXSCREEN:
        return d.screenWidth;
    case SM_CYSCREEN:
        return d.screenHeight;
    case SM_CXVSCROLL:
        return d.vScrollWidth;
    case SM_CYHSCROLL:
        return d.hScrollHeight;
    case SM_CYVTHUMB:
        return d.vThumbHeight;
    case SM_CXHTHUMB:
        return d.hThumbWidth;
    default:
        return 0;
    }
}

bool SystemParametersInfoW(UINT action, UINT, void* value, UINT) {
    if (action != SPI_GETWORKAREA || !value) return false;
    *static_cast<RECT*>(value) = GetWorkArea();
    return true;
}

RECT GetWorkArea() {
    std::lock_guard lock(S().mutex);
    return WorkAreaLocked();
}

int32_t ScreenBitsPerPixel() {
    std::lock_guard lock(S().mutex);
    return S().desktop.bitsPerPixel;
}

bool GetCursorPos(POINT* point) {
    if (!point) return false;
    std::lock_guard lock(S().mutex);
    *point = S().cursor;
    return true;
}

bool SetCursorPos(int32_t x, int32_t y) {
    std::lock_guard lock(S().mutex);
    S().cursor = POINT{x, y};
    return true;
}

HWND GetDesktopWindow() {
    std::lock_guard lock(S().mutex);
    EnsureSystemWindows(S());
    return S().desktopWindow;
}

} // namespace winapi
