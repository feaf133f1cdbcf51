// The host's shared data: its current-module and current-dialog records, which embedded
// views and dialogs enter and leave, the host log, and the notices around modal runs; and
// the window messages by which the host embeds a view and learns of it.
#pragma once

#include <cstdint>

#include "com/Interface.h"
#include "rtl/WideString.h"

using rtl::WideString;

// Host to view: WParam points to two 32-bit integers (width, height) or is 0; LParam is the
// host window to embed the view in.
inline constexpr uint32_t WM_VIEW_ATTACH = 0x8301;
// View to host, posted: LParam is the view's new window handle.
inline constexpr uint32_t WM_VIEW_HANDLECHANGED = 0x8302;
// View to host, sent: WParam is the close action (0 none, 1 hide, 2 free, 3 minimise).
inline constexpr uint32_t WM_VIEW_CLOSE = 0x8303;
// To a view: it registers itself as the host's current module.
inline constexpr uint32_t WM_VIEW_ENTERMODULE = 0x24D2;

// One record of the host: the module (or dialog) it regards as current.
struct IModuleInfo : com::IInterface {
    QOR_RESERVED_SLOT(3)
    virtual void STDCALL GetName(WideString& name) = 0;               // 4
    virtual void STDCALL SetHandle(intptr_t handle) = 0;              // 5
    virtual void STDCALL SetModuleId(const WideString& moduleId) = 0; // 6
    QOR_RESERVED_SLOT(7)
    QOR_RESERVED_SLOT(8)
    QOR_RESERVED_SLOT(9)
    virtual void STDCALL SetActive(bool active) = 0; // 10
    QOR_RESERVED_SLOT(11)
    QOR_RESERVED_SLOT(12)
    QOR_RESERVED_SLOT(13)
    QOR_RESERVED_SLOT(14)
    QOR_RESERVED_SLOT(15)
    QOR_RESERVED_SLOT(16)
    QOR_RESERVED_SLOT(17)
    virtual void STDCALL SetState(int32_t state) = 0; // 18
    // Publishes the changes made through the setters.
    virtual void STDCALL Apply() = 0; // 19
    QOR_RESERVED_SLOT(20)
    QOR_RESERVED_SLOT(21)
    QOR_RESERVED_SLOT(22)
    QOR_RESERVED_SLOT(23)
    // The form object itself; the host only keeps the address.
    virtual void STDCALL SetForm(void* form) = 0; // 24

protected:
    ~IModuleInfo() = default;
};

struct IShareDataInf : com::IInterface {
    QOR_INTERFACE_ID("{8F9965AD-B605-4CAD-AF54-BEE518843FA5}");
    QOR_RESERVED_SLOT(3)
    QOR_RESERVED_SLOT(4)
    QOR_RESERVED_SLOT(5)
    QOR_RESERVED_SLOT(6)
    QOR_RESERVED_SLOT(7)
    // False when the host refuses; callers pass nil.
    virtual bool STDCALL ExitModule(IModuleInfo* module) = 0; // 8
    QOR_RESERVED_SLOT(9)
    QOR_RESERVED_SLOT(10)
    QOR_RESERVED_SLOT(11)
    virtual void STDCALL GetCurrentModule(IModuleInfo** module) = 0; // 12
    virtual void STDCALL GetCurrentDialog(IModuleInfo** dialog) = 0; // 13
    QOR_RESERVED_SLOT(14)
    // True while the host shuts down.
    virtual bool STDCALL IsClosing() = 0; // 15
    // One line of the host log, narrow text in code page 936.
    virtual void STDCALL WriteLog(const char* text) = 0; // 16
    QOR_RESERVED_SLOT(17)
    QOR_RESERVED_SLOT(18)
    // Received immediately before and immediately after each modal run.
    virtual void STDCALL NotifyModalChange() = 0; // 19

protected:
    ~IShareDataInf() = default;
};
