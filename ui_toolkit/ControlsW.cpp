#include "ControlsW.h"

#include "rtl/WideString.h"
#include "winapi/Messages.h"
#include "winapi/Window.h"
#include "winapi/WindowClass.h"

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

} // namespace

winapi::LRESULT InitialWindowProc(winapi::HWND hwnd, winapi::UINT msg, winapi::WPARAM wParam,
                                  winapi::LPARAM lParam) {
    vcl::TWinControl* control = t_creating;
    if (!control) return winapi::DefWindowProcW(hwnd, msg, wParam, lParam);
    // The control takes over its window: its own procedure from now on, a child's
    // identifier when it has none, and the control being made is forgotten.
    t_creating = nullptr;
    t_retiredHook = std::move(control->WindowProc);
    control->WindowProc = std::move(t_ownProc);
    t_ownProc = nullptr;
    if ((winapi::GetWindowLongPtrW(hwnd, winapi::GWL_STYLE) & winapi::WS_CHILD) != 0 &&
        winapi::GetWindowLongPtrW(hwnd, winapi::GWL_ID) == 0)
        winapi::SetWindowLongPtrW(hwnd, winapi::GWL_ID, hwnd);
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
    const std::u16string className = params.WinClassName + u".W";
    const auto initial = reinterpret_cast<intptr_t>(&InitialWindowProc);
    winapi::WNDCLASSW info;
    const bool known = winapi::GetClassInfoW(ModuleInstance(), className.c_str(), &info);
    if (!known || info.lpfnWndProc != initial) {
        if (known) winapi::UnregisterClassW(className.c_str(), ModuleInstance());
        winapi::WNDCLASSW wc;
        wc.style = params.WindowClassStyle;
        wc.lpfnWndProc = initial;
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
