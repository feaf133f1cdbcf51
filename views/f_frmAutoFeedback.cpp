/*
 * Shows a modal countdown whose bar and percentage advance with a timer. ShowAutoFeedback creates
 * the form, FormCreate loads the number of ticks, and tmr1Timer redraws the progress from Counter
 * and TotalTicks until it sets the modal result that ends the wait.
 */
#include "f_frmAutoFeedback.h"

#include <memory>
#include <string>

#include "f_BusinessIntf_Guard.h"
#include "f_GlobalAccessIntf.h"

using namespace vcl;
using controls::TMorvPanel;

namespace {

TViewText* Label(TWinControl* parent, int32_t left, int32_t top, const std::string& text,
                 TColor color = 0x333333) {
    auto* label = new TViewText(parent);
    label->SetParent(parent);
    label->SetBounds(left, top, 440, 20);
    label->SetRuns({{text, color, false}});
    return label;
}

TMorvPanel* Bar(TWinControl* parent, int32_t width, TColor color) {
    auto* bar = new TMorvPanel(parent);
    bar->SetParent(parent);
    bar->SetBorderOuter(controls::TFrameStyle::fsNone);
    bar->SetBounds(8, 6, width, 19);
    bar->SetColor(color);
    return bar;
}

} // namespace

TfrmAutoFeedback::TfrmAutoFeedback(TComponent* owner) : Tfrm_CustomedDlg(owner) {
    SetPosition(TPosition::poScreenCenter);
    SetCaption("提示信息");
    SetClientWidth(512);
    SetClientHeight(217);
    lblSysTitle->SetCaption("自动获取反馈");
    lbl1 = Label(this, 31, 24 + 30, "局端服务器处理结果如下：");
    lbl2 = Label(this, 60, 51 + 30, "lbl2");
    auto* panel = new TMorvPanel(this);
    panel->SetParent(this);
    panel->SetBorderOuter(controls::TFrameStyle::fsNone);
    panel->SetColor(clWhite);
    panel->SetBounds(26, 78 + 30, 384, 31);
    imgProcessOuter = Bar(panel, 367, 0xE0E0E0);
    // Starts at zero width and is created after the grey bar of the same position, so it grows on
    // top of it.
    imgProcessInner = Bar(panel, 0, 0xD77800);
    lbl3 = Label(this, 416, 85 + 30, "请稍后（0%）", clBlue);
    lbl3->Font()->SetHeight(-12);
    tmr1 = new TTimer(this);
    tmr1->SetInterval(1000);
    tmr1->SetEnabled(true);
    tmr1->OnTimer = [this](TObject* s) { tmr1Timer(s); };
}

void TfrmAutoFeedback::FormCreate(TObject* sender) {
    Tfrm_CustomedDlg::FormCreate(sender);
    GuardedProcedure("TfrmAutoFeedback.FormCreate", [&] {
        Counter = 0;
        com::ComPtr<ISysParams> params;
        GetSysParams(params);
        // Without parameters the count is 0, which makes ShowAutoFeedback skip the dialog.
        TotalTicks = params ? params->GetAutoFeedbackTicks() : 0;
        lbl2->SetRuns({{"您的缴款请求已接收成功，正在为你获取缴款结果。"}});
    });
}

void TfrmAutoFeedback::tmr1Timer(TObject*) {
    GuardedProcedure("TfrmAutoFeedback.tmr1Timer", [&] {
        // Without ticks there is no fraction to show: the wait is over.
        if (TotalTicks <= 0) {
            SetModalResult(mrOk);
            return;
        }
        // In whole numbers, so the truncation is that of the exact fraction (3 of 10 is 30 %).
        const int64_t counter = Counter;
        // The 64-bit counter keeps both products from overflowing. At tick 3 of 10 the bar is 3 *
        // 367 / 10 = 110 wide.
        imgProcessInner->SetWidth(static_cast<int32_t>(counter * imgProcessOuter->Width() / TotalTicks));
        const int32_t percent = static_cast<int32_t>(counter * 100 / TotalTicks);
        lbl3->SetRuns({{"请稍后（" + std::to_string(percent) + "%）", clBlue}});
        // Lets the new width and text be painted before the dialog may close.
        if (Application) Application->ProcessMessages();
        // Counter is raised after it is shown, so the first tick displays 0 %. With TotalTicks at
        // 10, the eleventh tick reaches 100 % and closes the dialog.
        if (percent > 99) SetModalResult(mrOk);
        ++Counter;
    });
}

void ShowAutoFeedback() {
    GuardedProcedure("ShowAutoFeedback", [] {
        // The destructor frees the form on the early return, after the modal loop and when an
        // exception passes through.
        struct Free {
            TfrmAutoFeedback* form;
            ~Free() { form->Free(); }
        } form{NewForm<TfrmAutoFeedback>(Application)};
        // Relies on FormCreate having run during NewForm; otherwise the count would still be 0 and
        // the dialog would never appear.
        if (form.form->TotalTicks <= 0) return;
        form.form->ShowModal();
    });
}
