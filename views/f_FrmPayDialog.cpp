/*
 * Shows a small modal question with two buttons and returns the answer as a number: 1 for the left
 * button, 2 for the other, 0 when the window closes without either. ShowPayDialog creates the
 * form, sets the title and message, waits, then reads the form's Result, which the click handlers
 * fill.
 */
#include "f_FrmPayDialog.h"

#include <QPainter>

#include "f_BusinessIntf_Guard.h"
#include "vcl/Graphics.h"

using namespace vcl;

namespace {

// The confirmation icon of the form resource, drawn here: a question mark in a blue disc.
void DrawQuestionIcon(TPicture* picture, int32_t size) {
    TPngImage png;
    png.CreateBlank(6, 8, size, size);
    QPainter p(&png.Image());
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1E, 0x88, 0xE5));
    // Inset by one pixel on each side, which leaves room for the smoothed edge; at size 28 the
    // disc is 26 wide.
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(size * 2 / 3);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("?"));
    // Ends the painting before the image is handed on, as a QPainter must not stay active on it.
    p.end();
    picture->SetGraphic(&png);
}

} // namespace

TfrmDialog::TfrmDialog(TComponent* owner) : Tfrm_CustomedDlg(owner) {
    SetPosition(TPosition::poScreenCenter);
    SetClientWidth(344);
    SetClientHeight(182);
    SetCaption("银联支付提示");
    lblSysTitle->SetCaption("银联支付提示");
    pnlSysTools->SetVisible(false);
    imgIcon = new controls::TVantrelImage(this);
    imgIcon->SetParent(this);
    imgIcon->SetBounds(24, 66, 28, 28);
    DrawQuestionIcon(imgIcon->Picture(), 28);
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
    // Both buttons close the window with mrOk, so Result alone tells them apart.
    Result = 1;
    SetModalResult(mrOk);
}

void TfrmDialog::btnCenterClick(TObject*) {
    Result = 2;
    SetModalResult(mrOk);
}

int32_t ShowPayDialog(const std::string& title, const std::string& msg) {
    return GuardedOperation("ShowPayDialog", 0, [&] {
        // Frees the form on leaving the scope, also when ShowModal throws. The return value is
        // read before this destructor runs.
        struct Free {
            TfrmDialog* form;
            ~Free() { form->Free(); }
        } form{NewForm<TfrmDialog>(nullptr)};
        form.form->Result = 0;
        form.form->lblSysTitle->SetCaption(title);
        // The window's title too, where the desktop shows one.
        form.form->SetCaption(title);
        form.form->lblMsg->SetRuns({{msg}});
        form.form->ShowModal();
        return form.form->Result;
    });
}
