/*
 * Asks the user in a modal dialog how a payment went and answers with a number. ShowPayDialog
 * makes the form, sets its texts, runs it and reads Result, which the two button handlers set
 * before they close the dialog.
 */
#include "f_FrmPayDialog.h"

#include "f_BusinessIntf_Guard.h"

using namespace vcl;

TfrmDialog::TfrmDialog(TComponent* owner) : Tfrm_CustomedDlg(owner) {
    SetPosition(TPosition::poScreenCenter);
    SetClientWidth(344);
    SetClientHeight(182);
    lblSysTitle->SetCaption("银联支付提示");
    pnlSysTools->SetVisible(false);
    lblMsg = new TViewText(this);
    lblMsg->SetParent(this);
    lblMsg->SetBounds(60, 70, 280, 20);
    btnLeft = new TQORSpeedButton(this);
    btnLeft->SetParent(this);
    btnLeft->SetName("btnLeft");
    btnLeft->SetBounds(70, 130, 88, 30);
    btnLeft->SetCaption("支付完成");
    btnCenter = new TQORSpeedButton(this);
    btnCenter->SetParent(this);
    btnCenter->SetName("btnCenter");
    btnCenter->SetBounds(186, 130, 88, 30);
    btnCenter->SetCaption("支付未完成");
    btnLeft->OnClick = [this](TObject* s) { btnLeftClick(s); };
    btnCenter->OnClick = [this](TObject* s) { btnCenterClick(s); };
}

void TfrmDialog::btnLeftClick(TObject*) {
    Result = 1;
    // Both buttons close with mrOk, so the answer has to be read from Result and not from the
    // modal result.
    SetModalResult(mrOk);
}

void TfrmDialog::btnCenterClick(TObject*) {
    Result = 2;
    SetModalResult(mrOk);
}

int32_t ShowPayDialog(const std::string& title, const std::string& msg) {
    return GuardedOperation("ShowPayDialog", 0, [&] {
        // The destructor frees the form on every way out, also when ShowModal throws. The return
        // value is copied before that.
        struct Free {
            TfrmDialog* form;
            ~Free() { form->Free(); }
        } form{NewForm<TfrmDialog>(nullptr)};
        // Stays 0 when the dialog is closed without either button.
        form.form->Result = 0;
        form.form->lblSysTitle->SetCaption(title);
        form.form->lblMsg->SetRuns({{msg}});
        form.form->ShowModal();
        return form.form->Result;
    });
}
