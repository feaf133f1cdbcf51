/*
 * Opens one of four payment views and answers the window handle of the form made. ShowOrvane picks
 * the export by module code, and each export goes through ShowView, which starts the class library
 * if needed and turns an exception into a log line and -1. The forms belong to the application
 * object, so CloseViews ends those still open by finalizing it.
 */
#include "f_BriscoPublic.h"

#include <cstring>
#include <string>

#include "f_BusinessIntf.h"
#include "f_BusinessIntf_Guard.h"
#include "f_FrmJKJLCXView.h"
#include "f_FrmSFXYJSView.h"
#include "f_FrmYHDCXJSView.h"
#include "f_FrmYLJSView.h"
#include "vcl/Forms.h"

namespace {

// A new form of the view owned by the application object, answered by its window handle.
template <class TView> int32_t ShowView(const char* name) {
    OperationTrace trace(name);
    try {
        // The module's class library starts with its first view.
        if (!vcl::Application) vcl::InitializeApplication();
        TView* view = vcl::NewForm<TView>(vcl::Application);
        // The handle is read inside the try, so a failure while the window itself is made is also
        // logged and answered with -1.
        return static_cast<int32_t>(view->Handle());
    } catch (const std::exception& e) {
        LogError(std::string("[") + name + "]" + rtl::ExceptionMessage(e));
    } catch (...) {
        LogError(std::string("[") + name + "]unknown exception");
    }
    return -1;
}

void CloseViews() {
    vcl::FinalizeApplication();
}

} // namespace

void InitializeBriscoPublicUnit() {
    static constinit bool added = false;
    // A repeated call returns here, so CloseViews is registered once.
    if (added) return;
    added = true;
    AddServiceFinalProc(&CloseViews);
}

int32_t STDCALL ShowOrvane(int32_t param1, const char* moduleCode, int32_t) {
    if (!moduleCode) return -1;
    const std::string code = moduleCode;
    if (code == kModuleSFXYJS) return ShowSKJN(param1);
    if (code == kModuleYHDJK) return ShowYHDJK(param1);
    if (code == kModuleLSCX) return ShowLSCX(param1);
    if (code == kModuleYLJK) return ShowYLJK(param1);
    return -1;
}

int32_t STDCALL ShowSKJN(int32_t) {
    return ShowView<TfrmSFXYJSView>("ShowSKJN");
}

int32_t STDCALL ShowYHDJK(int32_t) {
    return ShowView<TfrmYHDCXJSView>("ShowYHDJK");
}

int32_t STDCALL ShowLSCX(int32_t) {
    return ShowView<TfrmJKJLCXView>("ShowLSCX");
}

int32_t STDCALL ShowYLJK(int32_t) {
    return ShowView<TfrmYLJSView>("ShowYLJK");
}

void* InterfaceToPointer(com::IInterface* item) {
    return static_cast<void*>(item);
}
