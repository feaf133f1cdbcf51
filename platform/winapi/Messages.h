// Message numbers, styles and flags of the window system, with the values the
// contracts and the window procedures of the class library rely on.
#pragma once

#include <cstdint>

#include "winapi/Types.h"

namespace winapi {

// Window messages.
inline constexpr UINT WM_NULL = 0x0000;
// CreateWindowExW sends this once the window is in the table, so a handler can already use its
// handle. The answer is not looked at, so it cannot cancel the creation.
inline constexpr UINT WM_CREATE = 0x0001;
// DestroyWindow sends this to a window before its children are destroyed, so the handler can still
// reach them; WM_NCDESTROY follows when they are gone.
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
// LParam packs the client width in the low 16 bits and the height in the next 16; WParam is one of
// the SIZE_ kinds.
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
// A nonzero answer says that the background needs no more erasing; DefWindowProcW answers 1
// without drawing anything.
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_CANCELMODE = 0x001F;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
// LParam points to a WINDOWPOS that the handler may edit, and SetWindowPos applies the edited
// values. Under WM_WINDOWPOSCHANGED the same structure reports what was really applied.
inline constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_CONTEXTMENU = 0x007B;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3;
// Numbers from here up to 0x7FFF belong to the window class that defines them, and those from
// WM_APP to the application, so the same number can mean different things to two classes.
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// WM_ACTIVATE states.
inline constexpr WPARAM WA_INACTIVE = 0;
inline constexpr WPARAM WA_ACTIVE = 1;
inline constexpr WPARAM WA_CLICKACTIVE = 2;

// WM_SIZE kinds.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;

// Key-state flags of the mouse messages' WParam.
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;

// Bit 30 of a key message's LParam: the key was already down (an automatic repeat).
inline constexpr LPARAM KF_REPEAT_BIT = LPARAM{1} << 30;
// Bit 29 of a key message's LParam: Alt was held.
inline constexpr LPARAM KF_ALTDOWN_BIT = LPARAM{1} << 29;

// Virtual keys.
inline constexpr WPARAM VK_BACK = 0x08;
inline constexpr WPARAM VK_TAB = 0x09;
inline constexpr WPARAM VK_RETURN = 0x0D;
inline constexpr WPARAM VK_SHIFT = 0x10;
inline constexpr WPARAM VK_CONTROL = 0x11;
// The Alt key, which has its own key code here besides the Alt bit in a key message's LParam.
inline constexpr WPARAM VK_MENU = 0x12;
inline constexpr WPARAM VK_ESCAPE = 0x1B;
inline constexpr WPARAM VK_SPACE = 0x20;
// Page Up; VK_NEXT below is Page Down.
inline constexpr WPARAM VK_PRIOR = 0x21;
inline constexpr WPARAM VK_NEXT = 0x22;
inline constexpr WPARAM VK_END = 0x23;
inline constexpr WPARAM VK_HOME = 0x24;
inline constexpr WPARAM VK_LEFT = 0x25;
inline constexpr WPARAM VK_UP = 0x26;
inline constexpr WPARAM VK_RIGHT = 0x27;
inline constexpr WPARAM VK_DOWN = 0x28;
inline constexpr WPARAM VK_INSERT = 0x2D;
inline constexpr WPARAM VK_DELETE = 0x2E;
inline constexpr WPARAM VK_F1 = 0x70;
inline constexpr WPARAM VK_F2 = 0x71;

// Window styles.
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
// This is two bits, one of them WS_BORDER (0x00800000). A window with only a border therefore
// gives a nonzero style & WS_CAPTION; test for a caption by comparing the masked value with
// WS_CAPTION.
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;

// Extended window styles.
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
// UpdateLayeredWindow refuses a window without this bit with ERROR_INVALID_PARAMETER.
inline constexpr DWORD WS_EX_LAYERED = 0x00080000;
// ShowWindow leaves the active window alone when it shows a window with this style.
inline constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

// Class styles.
inline constexpr DWORD CS_VREDRAW = 0x0001;
inline constexpr DWORD CS_HREDRAW = 0x0002;
inline constexpr DWORD CS_DBLCLKS = 0x0008;
inline constexpr DWORD CS_OWNDC = 0x0020;

// GetWindowLong / SetWindowLong indexes.
inline constexpr int32_t GWL_EXSTYLE = -20;
inline constexpr int32_t GWL_STYLE = -16;
inline constexpr int32_t GWL_ID = -12;
inline constexpr int32_t GWL_HWNDPARENT = -8;
inline constexpr int32_t GWL_USERDATA = -21;

// SetWindowPos insert-after values and flags.
inline constexpr HWND HWND_TOP = 0;
// These values share the type of real handles, so no window may be given the handle 1, and 0 has
// to keep meaning no window.
inline constexpr HWND HWND_BOTTOM = 1;
inline constexpr HWND HWND_TOPMOST = -1;
inline constexpr HWND HWND_NOTOPMOST = -2;

// The SWP_NO flags switch a part off: with this one set, cx and cy are ignored, so a call with
// flags 0 moves, resizes and reorders all at once.
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline constexpr UINT SWP_NOCOPYBITS = 0x0100;
inline constexpr UINT SWP_NOOWNERZORDER = 0x0200;
// Skips WM_WINDOWPOSCHANGING only; the window still gets WM_WINDOWPOSCHANGED afterwards.
inline constexpr UINT SWP_NOSENDCHANGING = 0x0400;

// ShowWindow commands.
inline constexpr int32_t SW_HIDE = 0;
inline constexpr int32_t SW_SHOWNORMAL = 1;
inline constexpr int32_t SW_SHOWMINIMIZED = 2;
inline constexpr int32_t SW_SHOWMAXIMIZED = 3;
inline constexpr int32_t SW_SHOWNOACTIVATE = 4;
inline constexpr int32_t SW_SHOW = 5;
inline constexpr int32_t SW_MINIMIZE = 6;
inline constexpr int32_t SW_SHOWNA = 8;
inline constexpr int32_t SW_RESTORE = 9;

// GetWindow relations.
inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;

// System commands (the low four bits carry a hit-test code).
inline constexpr WPARAM SC_SIZE = 0xF000;
// Mask with 0xFFF0 before comparing: a drag by the caption arrives as 0xF012, that is SC_MOVE plus
// HTCAPTION, and 0xF012 & 0xFFF0 gives 0xF010.
inline constexpr WPARAM SC_MOVE = 0xF010;
inline constexpr WPARAM SC_MINIMIZE = 0xF020;
inline constexpr WPARAM SC_MAXIMIZE = 0xF030;
inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr WPARAM SC_RESTORE = 0xF120;

// Hit-test codes.
inline constexpr LRESULT HTTRANSPARENT = -1;
inline constexpr LRESULT HTNOWHERE = 0;
inline constexpr LRESULT HTCLIENT = 1;
inline constexpr LRESULT HTCAPTION = 2;

// WM_MOUSEACTIVATE answers.
inline constexpr LRESULT MA_ACTIVATE = 1;
// Activates the window but swallows the click, so no button message follows.
inline constexpr LRESULT MA_ACTIVATEANDEAT = 2;
inline constexpr LRESULT MA_NOACTIVATE = 3;

// WM_GETDLGCODE answers.
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;

// UpdateLayeredWindow flags and blend values.
inline constexpr DWORD ULW_COLORKEY = 0x1;
inline constexpr DWORD ULW_ALPHA = 0x2;
inline constexpr DWORD ULW_OPAQUE = 0x4;
inline constexpr uint8_t AC_SRC_OVER = 0x00;
inline constexpr uint8_t AC_SRC_ALPHA = 0x01;

// Position structure carried by WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED (LParam).
struct WINDOWPOS {
    HWND hwnd = 0;
    // Read only while SWP_NOZORDER is clear; holds a sibling's handle or one of the HWND_ values
    // above.
    HWND hwndInsertAfter = 0;
    // For a child x and y count from the parent's top left corner, for a top-level window from the
    // screen's.
    int32_t x = 0;
    int32_t y = 0;
    int32_t cx = 0;
    int32_t cy = 0;
    // After the change SetWindowPos adds SWP_NOMOVE or SWP_NOSIZE where nothing really changed,
    // and DefWindowProcW uses these bits to decide whether WM_MOVE and WM_SIZE follow.
    UINT flags = 0;
};

// Answer of GetWindowInfo; without a frame the client rectangle equals the window's.
struct WINDOWINFO {
    // In screen coordinates, and so is rcClient, unlike the answer of GetClientRect, which starts
    // at 0, 0.
    RECT rcWindow;
    RECT rcClient;
    DWORD dwStyle = 0;
    DWORD dwExStyle = 0;
};

} // namespace winapi
