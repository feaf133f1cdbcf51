#include "ControlsW.h"

#include <cinttypes>
#include <cstdio>

#include "rtl/WideString.h"
#include "winapi/Atom.h"
#include "winapi/Messages.h"
#include "winapi/Process.h"
#include "winapi/Window.h"

namespace {

int32_t g_registrations = 0;

// The control whose window is being made on this thread, and its own message procedure,
// until the window's first message.
thread_local vcl::TWinControl* t_creating = nullptr;
thread_local vcl::TWndMethod t_ownProc;
// The hook that brought the first message: it is still running when it is replaced, so it
// is kept here instead of being destroyed under itself.
thread_local vcl::TWndMethod t_retiredHook;

const char kModuleTag = 0;

winapi::HINSTANCE ModuleInstance() {
    return reinterpret_cast<winapi::HINSTANCE>(&kModuleTag);
}

// The class library's fixed prefix of its process atom name.
constexpr const char* kClassLibraryAtomPrefix = "QorVcl";

winapi::ATOM g_windowAtom = 0;
winapi::ATOM g_controlAtom = 0;

winapi::ATOM AddAtom(const char* name) {
    return winapi::GlobalAddAtomW(rtl::Utf8ToWide(name).c_str());
}

} // namespace

void InitializeControlsWUnit() {
    if (g_windowAtom || g_controlAtom) return;
    char name[64];
    std::snprintf(name, sizeof name, "%s%.8" PRIX32, kClassLibraryAtomPrefix, winapi::GetCurrentProcessId());
    g_windowAtom = AddAtom(name);
    std::snprintf(name, sizeof name, "ControlOfs%.8" PRIXPTR "%.8" PRIX32,
                  static_cast<uintptr_t>(ModuleInstance()), winapi::GetCurrentThreadId());
    g_controlAtom = AddAtom(name);
}

void FinalizeControlsWUnit() {
    if (g_controlAtom) winapi::GlobalDeleteAtom(g_controlAtom);
    if (g_windowAtom) winapi::GlobalDeleteAtom(g_windowAtom);
    g_controlAtom = 0;
    g_windowAtom = 0;
}

winapi::ATOM WindowAtom() {
    return g_windowAtom;
}

winapi::ATOM ControlAtom() {
    return g_controlAtom;
}

winapi::HINSTANCE UnicodeClassInstance() {
    return ModuleInstance();
}

winapi::LRESULT InitialWindowProc(winapi::HWND hwnd, winapi::UINT msg, winapi::WPARAM wParam,
                                  winapi::LPARAM lParam) {
    vcl::TWinControl* control = t_creating;
    if (!control) return winapi::DefWindowProcW(hwnd, msg, wParam, lParam);
    // The control takes over its window: its own procedure from now on, a child's
    // identifier when it has none, the two properties by which the class library finds
    // the control, and the control being made is forgotten.
    t_creating = nullptr;
    t_retiredHook = std::move(control->WindowProc);
    control->WindowProc = std::move(t_ownProc);
    t_ownProc = nullptr;
    if ((winapi::GetWindowLongPtrW(hwnd, winapi::GWL_STYLE) & winapi::WS_CHILD) != 0 &&
        winapi::GetWindowLongPtrW(hwnd, winapi::GWL_ID) == 0)
        winapi::SetWindowLongPtrW(hwnd, winapi::GWL_ID, hwnd);
    const auto self = reinterpret_cast<winapi::HANDLE>(control);
    if (g_windowAtom) winapi::SetPropW(hwnd, g_windowAtom, self);
    if (g_controlAtom) winapi::SetPropW(hwnd, g_controlAtom, self);
    vcl::TMessage m{msg, wParam, lParam, 0};
    control->WindowProc(m);
    return m.Result;
}

int32_t UnicodeClassRegistrations() {
    return g_registrations;
}

void CreateUnicodeWindowHandle(vcl::TWinControl* control, vcl::TCreateParams& params,
                               const std::u16string& subClassName,
                               const std::function<void(const vcl::TCreateParams&)>& create) {
    // A class whose record holds no procedure (the host's factory class) is never called.
    winapi::WNDCLASSW sub;
    const bool subclassed =
        !subClassName.empty() && winapi::GetClassInfoW(ModuleInstance(), subClassName.c_str(), &sub);
    control->SetDefWndProc(subclassed ? sub.windowProc : nullptr);

    const std::u16string className = params.WinClassName + u".W";
    const winapi::WNDPROC initial = &InitialWindowProc;
    winapi::WNDCLASSW info;
    const bool known = winapi::GetClassInfoW(ModuleInstance(), className.c_str(), &info);
    if (!known || info.windowProc != initial) {
        if (known) winapi::UnregisterClassW(className.c_str(), ModuleInstance());
        winapi::WNDCLASSW wc;
        wc.style = params.WindowClassStyle;
        wc.windowProc = initial;
        wc.hInstance = ModuleInstance();
        wc.lpszClassName = className.c_str();
        if (winapi::RegisterClassW(wc) == 0)
            throw rtl::Exception(rtl::WideToUtf8(winapi::SysErrorMessage(winapi::GetLastError())));
        ++g_registrations;
    }
    params.WinClassName = className;
    // The window's first message goes through the initial procedure.
    t_creating = control;
    t_ownProc = control->WindowProc;
    control->WindowProc = [control](vcl::TMessage& m) {
        m.Result = InitialWindowProc(control->Handle(), m.Msg, m.WParam, m.LParam);
    };
    struct Forget {
        vcl::TWinControl* control;
        ~Forget() {
            // A window that never came: the control keeps its own procedure.
            if (t_creating != control) return;
            t_creating = nullptr;
            control->WindowProc = std::move(t_ownProc);
            t_ownProc = nullptr;
        }
    } forget{control};
    create(params);
    if (!control->HandleAllocated())
        throw rtl::Exception(rtl::WideToUtf8(winapi::SysErrorMessage(winapi::GetLastError())));
}
