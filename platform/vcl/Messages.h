// The message record of the class library and its own message numbers (CM_*), on top
// of the window system's messages.
#pragma once

#include <cstdint>

#include "winapi/Messages.h"
#include "winapi/Types.h"

namespace vcl {

using winapi::LPARAM;
using winapi::LRESULT;
using winapi::UINT;
using winapi::WPARAM;

// Passed by reference along the handler chain, so whatever a handler leaves in Result is the
// answer the sender gets. Result starts at 0, which is what a message that no handler answers
// returns.
struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;

    // The halves are unsigned. A WParam of 0xFF880000 gives 0 for the low word and 65416 for the
    // high one; a reader that expects a signed wheel delta has to cast that to int16_t to get
    // -120.
    uint16_t WParamLo() const { return winapi::LoWord(WParam); }
    uint16_t WParamHi() const { return winapi::HiWord(WParam); }
    uint16_t LParamLo() const { return winapi::LoWord(static_cast<uintptr_t>(LParam)); }
    uint16_t LParamHi() const { return winapi::HiWord(static_cast<uintptr_t>(LParam)); }
    // Mouse messages: the signed position in LParam.
    int32_t XPos() const { return winapi::GetXLParam(LParam); }
    int32_t YPos() const { return winapi::GetYLParam(LParam); }
};

// The base lies in the 0x8000 to 0xBFFF range that the platform leaves to applications, so these
// numbers stay clear of the system's own messages.
inline constexpr UINT CM_BASE = 0xB000;
inline constexpr UINT CM_ACTIVATE = CM_BASE + 0;
inline constexpr UINT CM_DEACTIVATE = CM_BASE + 1;
inline constexpr UINT CM_GOTFOCUS = CM_BASE + 2;
inline constexpr UINT CM_LOSTFOCUS = CM_BASE + 3;
inline constexpr UINT CM_CANCELMODE = CM_BASE + 4;
inline constexpr UINT CM_DIALOGKEY = CM_BASE + 5;
inline constexpr UINT CM_DIALOGCHAR = CM_BASE + 6;
inline constexpr UINT CM_FOCUSCHANGED = CM_BASE + 7;
inline constexpr UINT CM_PARENTFONTCHANGED = CM_BASE + 8;
inline constexpr UINT CM_PARENTCOLORCHANGED = CM_BASE + 9;
inline constexpr UINT CM_HITTEST = CM_BASE + 10;
inline constexpr UINT CM_VISIBLECHANGED = CM_BASE + 11;
inline constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 12;
inline constexpr UINT CM_COLORCHANGED = CM_BASE + 13;
inline constexpr UINT CM_FONTCHANGED = CM_BASE + 14;
inline constexpr UINT CM_CURSORCHANGED = CM_BASE + 15;
// The offsets have gaps, so a number comes from its own offset and not from its place in the list:
// 18 is 0x12, which makes this one 0xB012.
inline constexpr UINT CM_TEXTCHANGED = CM_BASE + 18;
inline constexpr UINT CM_MOUSEENTER = CM_BASE + 19;
inline constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;
inline constexpr UINT CM_BUTTONPRESSED = CM_BASE + 24;
inline constexpr UINT CM_SHOWINGCHANGED = CM_BASE + 25;
inline constexpr UINT CM_ENTER = CM_BASE + 26;
inline constexpr UINT CM_EXIT = CM_BASE + 27;
inline constexpr UINT CM_WANTSPECIALKEY = CM_BASE + 30;
inline constexpr UINT CM_RELEASE = CM_BASE + 33;
inline constexpr UINT CM_SHOWHINTCHANGED = CM_BASE + 34;
inline constexpr UINT CM_TABSTOPCHANGED = CM_BASE + 40;
inline constexpr UINT CM_CONTROLLISTCHANGE = CM_BASE + 44;
inline constexpr UINT CM_RECREATEWND = CM_BASE + 51;
inline constexpr UINT CM_INVALIDATE = CM_BASE + 52;
inline constexpr UINT CM_CONTROLCHANGE = CM_BASE + 54;

} // namespace vcl
