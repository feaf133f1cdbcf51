// The base form of every embedded view: it becomes a child of the host window that the
// host names in WM_VIEW_ATTACH and fills it, tells the host when its window was made anew
// and when it closes, and enters and leaves the host's current module through
// IShareDataInf, writing its lines to the host log.
#pragma once

#include <string>

#include "f_ShareDataIntf.h"
#include "vcl/Forms.h"

class Tfrm_ViewBase : public vcl::TForm {
public:
    explicit Tfrm_ViewBase(vcl::TComponent* owner);
    ~Tfrm_ViewBase() override;

    // The host window the view is in; -1 until the first WM_VIEW_ATTACH.
    vcl::HWND ParentWnd = -1;
    // Narrow identifiers of the view's host module (no view of the system sets them).
    std::string ModuleId;
    std::string SubModuleId;
    // Receives WM_VIEW_ENTERMODULE when the view closes or goes; 0 for none.
    vcl::HWND NotifyWnd = 0;

    virtual void EnterCurrentModule();
    virtual void SetSubModuleId(const std::string& value);
    virtual void ExitCurrentModule();

    void FormActivate(vcl::TObject* sender);
    void FormClose(vcl::TObject* sender, vcl::TCloseAction& action);
    void FormResize(vcl::TObject* sender);

protected:
    void WndProc(vcl::TMessage& message) override;

private:
    void Attach(vcl::TMessage& message);
    void NotifyClosing();
    void WriteLog(const std::string& line);
};
