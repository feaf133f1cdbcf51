// Windows of the process: 32-bit handles, parents and owners, rectangles, styles, the
// sibling order, focus, capture, update regions and the window procedure of each window.
// The table is shared by every module and may be read from any thread; messages and
// changes belong to the thread that created the window.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "winapi/Messages.h"
#include "winapi/Types.h"
#include "winapi/WinApiExport.h"

namespace winapi {

// The procedure that receives the messages of a window.
using WindowProcedure = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// The display side of a window (the class library gives each of its windows one over a
// widget). Called on the window's thread after the table has changed.
class INativeWindow {
public:
    // Position and size relative to the parent's client area (the screen for top-level windows).
    virtual void NativeBoundsChanged(const RECT& bounds) = 0;
    virtual void NativeVisibleChanged(bool visible) = 0;
    virtual void NativeParentChanged(HWND parent) = 0;
    virtual void NativeEnabledChanged(bool enabled) = 0;
    // The order among the window's siblings changed.
    virtual void NativeZOrderChanged() = 0;
    // The window has an update region now; a paint will follow.
    virtual void NativeInvalidated() = 0;
    virtual void NativeFocused() = 0;
    // The window is gone: the display must let go of the handle.
    virtual void NativeDestroyed() = 0;
    // What other modules need to put their windows into this one (a widget).
    virtual void* NativeHandle() = 0;
    // The owner of a top-level window changed (the display keeps it with its owner).
    virtual void NativeOwnerChanged(HWND owner) = 0;
    virtual void NativeTextChanged(const std::u16string& text) = 0;
    // The system's move loop: the window follows the pointer until the button is released.
    virtual void NativeSystemMove() = 0;

protected:
    ~INativeWindow() = default;
};

struct CreateWindowParams {
    std::u16string className;
    std::u16string caption;
    DWORD style = 0;
    DWORD exStyle = 0;
    DWORD classStyle = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    // With WS_CHILD the parent window, otherwise the owner window.
    HWND parent = 0;
    WindowProcedure proc;
    INativeWindow* native = nullptr;
    // Passed with WM_CREATE as LParam.
    intptr_t param = 0;
};

// 0 when a WS_CHILD parent is not a window.
QOR_WINAPI HWND CreateWindowExW(const CreateWindowParams& params);
// Sends WM_DESTROY, destroys the children, sends WM_NCDESTROY, then the handle is gone.
QOR_WINAPI bool DestroyWindow(HWND hwnd);
QOR_WINAPI bool IsWindow(HWND hwnd);
// The window belongs to the calling thread (the system's own windows belong to none).
QOR_WINAPI bool IsWindowOfThisThread(HWND hwnd);
QOR_WINAPI bool IsChild(HWND parent, HWND hwnd);
// The parent of a child window, the owner of any other.
QOR_WINAPI HWND GetParent(HWND hwnd);
// Makes hwnd a child of parent (0: a top-level window); answers the former parent.
QOR_WINAPI HWND SetParent(HWND hwnd, HWND parent);
QOR_WINAPI HWND GetWindow(HWND hwnd, UINT relation);
// Children of parent (0: the top-level windows), topmost first.
QOR_WINAPI std::vector<HWND> GetChildWindows(HWND parent);
// A top-level window by class and/or caption (nullptr matches any); names ignore case.
QOR_WINAPI HWND FindWindowW(const char16_t* className, const char16_t* caption);
QOR_WINAPI std::u16string GetWindowClassName(HWND hwnd);
QOR_WINAPI bool SetWindowTextW(HWND hwnd, const char16_t* text);
QOR_WINAPI std::u16string GetWindowTextW(HWND hwnd);

// Rectangles. Windows have no frame here: the client area is the whole window.
QOR_WINAPI bool GetWindowRect(HWND hwnd, RECT* rect);
QOR_WINAPI bool GetClientRect(HWND hwnd, RECT* rect);
QOR_WINAPI bool GetWindowInfo(HWND hwnd, WINDOWINFO* info);
// Position relative to the parent's client area, or the screen for top-level windows.
QOR_WINAPI bool GetWindowBounds(HWND hwnd, RECT* rect);
QOR_WINAPI bool ClientToScreen(HWND hwnd, POINT* point);
QOR_WINAPI bool ScreenToClient(HWND hwnd, POINT* point);
QOR_WINAPI bool MoveWindow(HWND hwnd, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint);
// Sends WM_WINDOWPOSCHANGING (which may change the placement) and WM_WINDOWPOSCHANGED.
QOR_WINAPI bool SetWindowPos(HWND hwnd, HWND insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy,
                             UINT flags);
// Answers whether the window was visible before.
QOR_WINAPI bool ShowWindow(HWND hwnd, int32_t command);
// The window and all its parents are visible.
QOR_WINAPI bool IsWindowVisible(HWND hwnd);
QOR_WINAPI bool IsZoomed(HWND hwnd);
QOR_WINAPI bool IsIconic(HWND hwnd);
// Answers whether the window was disabled before.
QOR_WINAPI bool EnableWindow(HWND hwnd, bool enable);
QOR_WINAPI bool IsWindowEnabled(HWND hwnd);

QOR_WINAPI intptr_t GetWindowLongPtrW(HWND hwnd, int32_t index);
// Answers the former value (0 with GetLastError() set when hwnd is not a window).
QOR_WINAPI intptr_t SetWindowLongPtrW(HWND hwnd, int32_t index, intptr_t value);
inline intptr_t GetWindowLongW(HWND hwnd, int32_t index) {
    return GetWindowLongPtrW(hwnd, index);
}
inline intptr_t SetWindowLongW(HWND hwnd, int32_t index, intptr_t value) {
    return SetWindowLongPtrW(hwnd, index, value);
}
QOR_WINAPI DWORD GetClassStyle(HWND hwnd);

// Window properties, named by global atoms (the atom form of the system's calls); they go
// with the window. Setting answers false when hwnd is not a window or the atom is 0.
QOR_WINAPI bool SetPropW(HWND hwnd, ATOM name, HANDLE data);
QOR_WINAPI HANDLE GetPropW(HWND hwnd, ATOM name);
// Answers the data the property held, or 0.
QOR_WINAPI HANDLE RemovePropW(HWND hwnd, ATOM name);

QOR_WINAPI WindowProcedure GetWindowProcedure(HWND hwnd);
// Answers the former procedure.
QOR_WINAPI WindowProcedure SetWindowProcedure(HWND hwnd, WindowProcedure proc);
QOR_WINAPI LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Focus, activation and capture. Answer the window that had them before.
QOR_WINAPI HWND SetFocus(HWND hwnd);
QOR_WINAPI HWND GetFocus();
QOR_WINAPI HWND SetActiveWindow(HWND hwnd);
QOR_WINAPI HWND GetActiveWindow();
QOR_WINAPI HWND SetCapture(HWND hwnd);
QOR_WINAPI bool ReleaseCapture();
QOR_WINAPI HWND GetCapture();

// Update regions (kept as one rectangle); WM_PAINT comes when the messages are dispatched.
QOR_WINAPI bool InvalidateRect(HWND hwnd, const RECT* rect, bool erase);
QOR_WINAPI bool ValidateRect(HWND hwnd, const RECT* rect);
QOR_WINAPI bool GetUpdateRect(HWND hwnd, RECT* rect);
// Sends WM_PAINT at once when the window has an update region.
QOR_WINAPI bool UpdateWindow(HWND hwnd);
// Inside WM_PAINT: the rectangle being painted; the window is valid afterwards.
QOR_WINAPI RECT BeginPaint(HWND hwnd);
QOR_WINAPI void EndPaint(HWND hwnd);

// The display's widget of a window, or nullptr.
QOR_WINAPI void* GetNativeHandle(HWND hwnd);
// The display moved or resized the window by itself (a user resize of a top-level
// window): the table follows and the window gets WM_WINDOWPOSCHANGED.
QOR_WINAPI void NotifyNativeBounds(HWND hwnd, const RECT& bounds);

QOR_WINAPI DWORD GetLastError();
QOR_WINAPI void SetLastError(DWORD code);
// The system's text for an error code.
QOR_WINAPI std::u16string SysErrorMessage(DWORD code);

inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;

} // namespace winapi
