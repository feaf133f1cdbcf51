/*
 * Asks the user to confirm a payment in a modal dialog and returns 1 for yes and 0 for no. Both
 * buttons close it with mrOk, so the answer travels in Result and not in the modal result. Either
 * button also stores a ticked "do not show again" box in the user settings, under the current
 * period.
 */
#include "f_FrmYLJKHint.h"

#include "controls/VantrelCheckBox.h"
#include "f_BusinessIntf_Guard.h"
#include "f_GlobalAccessIntf.h"

using namespace vcl;

namespace {

TViewText* Line(TWinControl* parent, int32_t top, const std::string& text) {
    auto* line = new TViewText(parent);
    line->SetParent(parent);
    line->SetBounds(30, top, 480, 20);
    line->SetRuns({{text}});
    return line;
}

TQORSpeedButton* Button(TWinControl* parent, const std::string& name, const std::string& caption,
                        int32_t left, int32_t width) {
    auto* button = new TQORSpeedButton(parent);
    button->SetName(name);
    button->SetParent(parent);
    button->SetBounds(left, 170, width, 30);
    button->SetCaption(caption);
    return button;
}

} // namespace

Tfrm_YLJKHint::Tfrm_YLJKHint(TComponent* owner) : Tfrm_CustomedDlg(owner) {
    SetPosition(TPosition::poScreenCenter);
    SetClientWidth(529);
    SetClientHeight(222);
    SetCaption("提示");
    lblSysTitle->SetCaption("提示");
    // No close button: the user answers with one of the two buttons.
    pnlSysTools->SetVisible(false);
    lblLine1 = Line(this, 60, "是否确定要对当前勾选的记录进行缴款？");
    lblLine2 = Line(this, 86, "若确定，请尽量保证缴款成功，否则可能需要等待较长时间才能再次缴款。");
    chk1 = new controls::TVantrelCheckBox(this);
    chk1->SetParent(this);
    chk1->SetBounds(30, 128, 120, 20);
    chk1->SetCaption("本月不再提示");
    btnSave = Button(this, "btnSave", "确定", 340, 60);
    btnCenter = Button(this, "btnCenter", "取消", 420, 60);
    btnSave->OnClick = [this](TObject* s) { btnSaveClick(s); };
    btnCenter->OnClick = [this](TObject* s) { btnCenterClick(s); };
}

void Tfrm_YLJKHint::FormCreate(TObject* sender) {
    Tfrm_CustomedDlg::FormCreate(sender);
    // The answer is no until btnSaveClick says otherwise, so closing the dialog in another way
    // also gives 0.
    Result = 0;
}

void Tfrm_YLJKHint::RememberChoice() {
    // An unticked box writes nothing, so a mark stored earlier for the period stays.
    if (!chk1->Checked()) return;
    com::ComPtr<IPeriodInfo> period;
    GetPeriodInfo(period);
    com::ComPtr<IUserSettings> settings;
    GetUserSettings(settings);
    settings->WriteString(u"ShowFrmYLJKHint", period->GetPeriodKey(), u"1");
}

void Tfrm_YLJKHint::btnSaveClick(TObject*) {
    GuardedProcedure("Tfrm_YLJKHint.btnSaveClick", [&] {
        // Comes before the result is set: if storing raises, Result stays 0 and the dialog is not
        // closed with a yes.
        RememberChoice();
        Result = 1;
        SetModalResult(mrOk);
    });
}

void Tfrm_YLJKHint::btnCenterClick(TObject*) {
    GuardedProcedure("Tfrm_YLJKHint.btnCenterClick", [&] {
        RememberChoice();
        Result = 0;
        SetModalResult(mrOk);
    });
}

int32_t ShowFrmYLJKHint() {
    return GuardedOperation("ShowFrmYLJKHint", 0, [] {
        struct Free {
            Tfrm_YLJKHint* form;
            ~Free() { form->Free(); }
        } form{NewForm<Tfrm_YLJKHint>(nullptr)};
        form.form->ShowModal();
        // Result is read before the destructor of the local guard frees the form; that destructor
        // also runs if ShowModal raises.
        return form.form->Result;
    });
}
