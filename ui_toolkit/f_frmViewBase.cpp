/*
 * Places a borderless form inside a window of the host and keeps the host's record of the current
 * module in step with it. WM_VIEW_ATTACH leads to Attach, which re-parents, sizes and shows the
 * form. WM_VIEW_ENTERMODULE, activation and resizing lead to EnterCurrentModule; closing and
 * destruction both run ExitCurrentModule and then NotifyClosing. Entering needs a ModuleId,
 * leaving needs that or a SubModuleId, and neither does anything once the host reports that it is
 * closing.
 */
#include "f_frmViewBase.h"

#include <exception>

#include "f_GlobalAccessIntf.h"
#include "rtl/WideString.h"
#include "winapi/MessageQueue.h"
#include "winapi/Window.h"

using namespace vcl;

namespace {

// Every step asks the host afresh, as the host may replace its records at any time.
com::ComPtr<IShareDataInf> ShareData() {
    com::ComPtr<IShareDataInf> shareData;
    GetShareDataInf(shareData);
    return shareData;
}

com::ComPtr<IModuleInfo> CurrentModule() {
    com::ComPtr<IModuleInfo> module;
    ShareData()->GetCurrentModule(module.ClearAndGetAddressOf());
    return module;
}

com::ComPtr<IModuleInfo> CurrentDialog() {
    com::ComPtr<IModuleInfo> dialog;
    ShareData()->GetCurrentDialog(dialog.ClearAndGetAddressOf());
    return dialog;
}

// The same state goes to the host on entering and on leaving; what differs is the active flag.
constexpr int32_t kModuleState = 5;

} // namespace

Tfrm_ViewBase::Tfrm_ViewBase(TComponent* owner) : TForm(owner) {
    // The form resource.
    SetBounds(Left(), Top(), 657, 540);
    SetColor(clBtnFace);
    Font()->SetName("微软雅黑");
    Font()->SetHeight(-14);
    Font()->SetColor(0x333333);
    Font()->SetCharset(GB2312_CHARSET);
    OnActivate = [this](TObject* s) { FormActivate(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    OnResize = [this](TObject* s) { FormResize(s); };
    SetBorderStyle(TFormBorderStyle::bsNone);
}

Tfrm_ViewBase::~Tfrm_ViewBase() {
    // A destructor cannot pass a failure of the host on; it is reported like any other
    // failure that reaches the class library's dispatch boundary.
    try {
        // By now the derived part is gone, so this virtual call runs the version of this class,
        // not an override. After a normal close it is the second run, as FormClose has already
        // made the same two calls.
        ExitCurrentModule();
        NotifyClosing();
    } catch (const std::exception& e) {
        if (Application) Application->HandleException(this, &e);
    } catch (...) {
        if (Application) Application->HandleException(this, nullptr);
    }
}

void Tfrm_ViewBase::WriteLog(const std::string& line) {
    ShareData()->WriteLog(rtl::Utf8ToCp936(line).c_str());
}

void Tfrm_ViewBase::NotifyClosing() {
    // Posted, not sent, so the closing view does not wait for the receiver. A receiver that is
    // itself a Tfrm_ViewBase enters its own module again on this message.
    if (NotifyWnd != 0) winapi::PostMessageW(NotifyWnd, WM_VIEW_ENTERMODULE, 0, 0);
}

void Tfrm_ViewBase::WndProc(TMessage& m) {
    switch (m.Msg) {
    case WM_VIEW_ENTERMODULE:
        EnterCurrentModule();
        m.Result = 0;
        return;
    case WM_VIEW_ATTACH:
        Attach(m);
        m.Result = 0;
        return;
    default:
        TForm::WndProc(m);
        return;
    }
}

void Tfrm_ViewBase::Attach(TMessage& m) {
    HWND host = static_cast<HWND>(m.LParam);
    // What the message carries is checked: a view goes only into a live window.
    if (!winapi::IsWindow(host)) return;
    ParentWnd = host;
    // Kept for the comparison at the end: changing the parent may give the form a new window, and
    // the host must then learn the new handle.
    HWND before = Handle();
    SetParentWindow(ParentWnd);
    using namespace winapi;
    if (m.WParam != 0) {
        // A WParam other than 0 is the address of two int32 values in this process, width then
        // height, which must stay readable until the handler returns.
        const auto* size = reinterpret_cast<const int32_t*>(m.WParam);
        SetWindowPos(Handle(), 0, 0, 0, size[0], size[1], SWP_NOZORDER);
    }
    Show();
    WINDOWINFO info;
    // The host's outer size replaces the size from the message, which stands only if this query
    // fails. A host spanning 100,50 to 900,650 on the screen gives a view of 800 x 600 at its
    // origin.
    if (GetWindowInfo(ParentWnd, &info))
        SetWindowPos(Handle(), 0, 0, 0, info.rcWindow.Width(), info.rcWindow.Height(), SWP_NOZORDER);
    if (Handle() != before && IsWindow(ParentWnd))
        PostMessageW(ParentWnd, WM_VIEW_HANDLECHANGED, 0, static_cast<LPARAM>(Handle()));
}

void Tfrm_ViewBase::FormClose(TObject*, TCloseAction& action) {
    // Sent, so the host has dealt with the close before the module is left. A view never attached
    // has -1 here, which is no window, and skips this.
    if (winapi::IsWindow(ParentWnd))
        winapi::SendMessageW(ParentWnd, WM_VIEW_CLOSE, static_cast<WPARAM>(action), 0);
    WriteLog(ClassName() + "[" + ModuleId + "] FormClose In");
    ExitCurrentModule();
    NotifyClosing();
    WriteLog(ClassName() + "[" + ModuleId + "] FormClose Out");
}

void Tfrm_ViewBase::FormActivate(TObject*) {
    WriteLog(ClassName() + "[" + ModuleId + "] FormActivate in");
    EnterCurrentModule();
    WriteLog(ClassName() + "[" + ModuleId + "]  FormActivate Out");
}

void Tfrm_ViewBase::FormResize(TObject*) {
    WriteLog(ClassName() + "[" + ModuleId + "]  FormResize in");
    EnterCurrentModule();
    WriteLog(ClassName() + "[" + ModuleId + "]  FormResize Out");
}

void Tfrm_ViewBase::EnterCurrentModule() {
    if (ShareData()->IsClosing()) return;
    if (ModuleId.empty()) return;
    // The record is fetched anew for each setter, and Apply comes after all of them.
    CurrentModule()->SetModuleId(rtl::Utf8ToWide(ModuleId));
    CurrentModule()->SetHandle(Handle());
    CurrentModule()->SetForm(this);
    CurrentModule()->SetState(kModuleState);
    CurrentModule()->SetActive(true);
    CurrentModule()->Apply();
}

void Tfrm_ViewBase::SetSubModuleId(const std::string& value) {
    SubModuleId = value;
}

void Tfrm_ViewBase::ExitCurrentModule() {
    if (ShareData()->IsClosing()) return;
    if (ModuleId.empty() && SubModuleId.empty()) return;
    WideString current;
    CurrentModule()->GetName(current);
    // Another module may have become current since this view entered; clearing the active flag
    // then would switch off that one instead.
    if (current != rtl::Utf8ToWide(ModuleId) && current != rtl::Utf8ToWide(SubModuleId)) {
        WriteLog(ClassName() + " ExitCurrentModule 已被其它模块[" + rtl::WideToUtf8(current) +
                 "]替换，忽略本次更新");
        return;
    }
    WriteLog(ClassName() + "[" + ModuleId + "," + SubModuleId + "] ExitCurrentModule in");
    CurrentModule()->SetActive(false);
    CurrentDialog()->SetActive(false);
    CurrentModule()->SetState(kModuleState);
    // A refusal by the host is only logged, so it does not hold up the closing of the view.
    if (!ShareData()->ExitModule(nullptr)) WriteLog("ExitCurrentModule 失败");
    WriteLog(ClassName() + "[" + ModuleId + "] ExitCurrentModule out");
}
