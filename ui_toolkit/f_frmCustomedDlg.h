// The dialog base with a drop shadow: the base of the dialogs of the payment views.
#pragma once

#include "f_ShadowFrame.h"
#include "f_frmDlgBase.h"

class Tfrm_CustomedDlg : public Tfrm_DlgBase {
public:
    explicit Tfrm_CustomedDlg(vcl::TComponent* owner);

    // The dialog's shadow, owned; made in FormCreate.
    TFormShadow* Shadow = nullptr;
    // Set when the dialog is shown modally.
    bool IsModal = false;

    vcl::TModalResult ShowModal() override;
    void SetShadowOwnerWindow(vcl::HWND handle);

    void FormCreate(vcl::TObject* sender) override;
    void FormShow(vcl::TObject* sender) override;
    virtual void FormDestroy(vcl::TObject* sender);
};
