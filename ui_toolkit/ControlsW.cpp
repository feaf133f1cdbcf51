/*
 * Creates a control's window under a class name of its own, registering that class first if this
 * module has not done so. The caller's function makes the window from the changed parameters, and
 * a failure in either step is raised as an exception.
 */
#include "ControlsW.h"

#include "rtl/WideString.h"
#include "winapi/Window.h"
#include "winapi/WindowClass.h"

namespace {

int32_t g_registrations = 0;

// This module's instance and the address that marks the toolkit's initial procedure.
const char kModuleTag = 0;
// Never called here; its address alone shows that a class registration is the toolkit's.
void InitialWindowProc() {}

winapi::HINSTANCE ModuleInstance() {
    return reinterpret_cast<winapi::HINSTANCE>(&kModuleTag);
}

} // namespace

int32_t UnicodeClassRegistrations() {
    return g_registrations;
}

void CreateUnicodeWindowHandle(vcl::TWinControl* control, vcl::TCreateParams& params,
                               const std::u16string& subClassName,
                               const std::function<void(const vcl::TCreateParams&)>& create) {
    (void)subClassName;
    const std::u16string className = params.WinClassName + u".W";
    const auto initial = reinterpret_cast<intptr_t>(&InitialWindowProc);
    winapi::WNDCLASSW info;
    const bool known = winapi::GetClassInfoW(ModuleInstance(), className.c_str(), &info);
    // A class of this name with another procedure is removed first, since a name can be registered
    // only once per instance.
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
    create(params);
    // The create function returns nothing, so the missing handle is the sign of failure.
    if (!control->HandleAllocated())
        throw rtl::Exception(rtl::WideToUtf8(winapi::SysErrorMessage(winapi::GetLastError())));
}
