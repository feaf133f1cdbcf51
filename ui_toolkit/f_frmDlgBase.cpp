/*
 * Builds a borderless dialog whose title bar, buttons and bottom panel are ordinary child
 * controls, and supplies what the missing system frame would have given: dragging, maximising,
 * restoring and closing. The constructor creates the controls and connects the form's create, show
 * and close events to virtual methods that derived dialogs extend. Showing and closing enter and
 * leave the host's record of the current dialog, but only when DialogId is set and the host is not
 * closing. ShowModal wraps the modal run in notices to the host.
 */
#include "f_frmDlgBase.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <exception>
#include <filesystem>

#include "f_GlobalAccessIntf.h"
#include "rtl/WideString.h"
#include "winapi/Desktop.h"
#include "winapi/MessageQueue.h"
#include "winapi/Window.h"

using namespace vcl;
using namespace controls;

namespace {

// The host's interface has to be available before a dialog is shown, closed or run modally, since
// the callers dereference the result directly.
com::ComPtr<IShareDataInf> ShareData() {
    com::ComPtr<IShareDataInf> shareData;
    GetShareDataInf(shareData);
    return shareData;
}

com::ComPtr<IModuleInfo> CurrentDialog() {
    com::ComPtr<IModuleInfo> dialog;
    ShareData()->GetCurrentDialog(dialog.ClearAndGetAddressOf());
    return dialog;
}

// The system move command with the caption hit code: the system's own loop drags the window.
constexpr WPARAM kMoveByCaption = 0xF012;

// The title pictures of the form resource, drawn here: any pictures of these sizes serve.
enum class TGlyph { TitleIcon, Maximize, Restore, Close };

void SetGlyph(TPNGObject* png, TGlyph glyph, int32_t size, QColor color) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(color, 1.6);
    p.setPen(pen);
    // Margin of the two box glyphs, a quarter of the size: 26 px gives 6.5, so the Maximize square
    // is 13 px wide.
    double m = size / 4.0;
    switch (glyph) {
    case TGlyph::TitleIcon:
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
        break;
    case TGlyph::Maximize:
        p.drawRect(QRectF(m, m, size - 2 * m, size - 2 * m));
        break;
    case TGlyph::Restore:
        // The front square is 3 px smaller and 3 px lower than the Maximize one; the polyline adds
        // only the part of the back square that shows behind it. At 26 px the front runs from
        // (6.5, 9.5) to (16.5, 19.5).
        p.drawRect(QRectF(m, m + 3, size - 2 * m - 3, size - 2 * m - 3));
        p.drawPolyline(QPolygonF({QPointF(m + 3, m + 3), QPointF(m + 3, m), QPointF(size - m, m),
                                  QPointF(size - m, size - m - 3), QPointF(size - m - 3, size - m - 3)}));
        break;
    case TGlyph::Close:
        p.drawLine(QPointF(2, 2), QPointF(size - 2, size - 2));
        p.drawLine(QPointF(size - 2, 2), QPointF(2, size - 2));
        break;
    }
    // Painting has to be finished before the image is handed on.
    p.end();
    png->SetImage(image, 6);
}

TPNGImageButtonEx* NewTitleButton(TForm* form, TWinControl* parent, TGlyph glyph, int32_t x, int32_t y,
                                  int32_t size) {
    auto* b = new TPNGImageButtonEx(form);
    b->SetParent(parent);
    b->SetBounds(x, y, size, size);
    SetGlyph(b->PngImg(), glyph, size, QColor(0x99, 0x99, 0x99));
    if (glyph != TGlyph::TitleIcon) SetGlyph(b->PngOver(), glyph, size, QColor(0x33, 0x33, 0x33));
    return b;
}

TMorvPanel* NewPanel(TForm* form, TWinControl* parent, TAlign align, int32_t size) {
    auto* panel = new TMorvPanel(form);
    panel->SetParent(parent);
    panel->SetAlign(align);
    // The alignment stretches a panel in one direction, so size sets the other: the height at the
    // top or bottom, the width at the sides.
    if (align == TAlign::alTop || align == TAlign::alBottom)
        panel->SetHeight(size);
    else
        panel->SetWidth(size);
    panel->SetColor(clWhite);
    panel->SetBorderOuter(TFrameStyle::fsNone);
    return panel;
}

} // namespace

Tfrm_DlgBase::Tfrm_DlgBase(TComponent* owner) : TForm(owner) {
    // The form resource.
    SetBorderStyle(TFormBorderStyle::bsNone);
    SetClientWidth(604);
    SetClientHeight(420);
    SetColor(clWhite);
    Font()->SetName("微软雅黑");
    Font()->SetHeight(-14);
    Font()->SetColor(0x333333);
    // The lambdas call virtual methods, so an override in a derived dialog runs without hooking
    // the event again.
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };

    pnl_Titile = NewPanel(this, this, TAlign::alTop, 44);
    pnl_Titile->SetPicturePosition(TPicturePosition::poStretch);
    pnl_Titile->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int32_t x, int32_t y) {
        pnl_TitileMouseDown(s, b, sh, x, y);
    };
    pnl_Titile->OnDblClick = [this](TObject* s) { pnl_TitileDblClick(s); };

    btn_SysTitile = NewTitleButton(this, pnl_Titile, TGlyph::TitleIcon, 5, 15, 16);
    btn_SysTitile->SetVisible(false);

    lblSysTitle = new TLabel(this);
    lblSysTitle->SetParent(pnl_Titile);
    lblSysTitle->SetLeft(16);
    lblSysTitle->SetTop(12);
    lblSysTitle->Font()->SetName("微软雅黑");
    lblSysTitle->Font()->SetHeight(-14);
    lblSysTitle->Font()->SetStyle(fsBold);
    lblSysTitle->Font()->SetColor(0x333333);
    lblSysTitle->SetTransparent(true);
    lblSysTitle->SetCaption("标题");

    pnlSysTools = NewPanel(this, pnl_Titile, TAlign::alRight, 100);
    pnlSysTools->SetTransparent(true);

    // Both buttons take the same place because they are shown in turn: pnl_TitileDblClick hides
    // one and shows the other. Both start hidden, so neither appears before the first switch there
    // unless a derived dialog shows it.
    btn_Restore = NewTitleButton(this, pnlSysTools, TGlyph::Restore, 42, 5, 26);
    btn_Max = NewTitleButton(this, pnlSysTools, TGlyph::Maximize, 42, 5, 26);
    for (TPNGImageButtonEx* b : {btn_Restore, btn_Max}) {
        b->SetStretch(true);
        b->SetShowHint(true);
        b->SetVisible(false);
        b->OnClick = [this](TObject* s) { pnl_TitileDblClick(s); };
    }
    btn_Max->SetHint("最大化");
    btn_Restore->SetHint("还原");

    btn_Close = NewTitleButton(this, pnlSysTools, TGlyph::Close, 74, 12, 17);
    btn_Close->SetCursor(crHandPoint);
    btn_Close->OnClick = [this](TObject* s) { btn_CloseClick(s); };

    pnl_Bottom = NewPanel(this, this, TAlign::alBottom, 56);
}

void Tfrm_DlgBase::GetTitleBackgroundFile(std::string& fileName) {
    // An empty name makes FormCreate skip the picture; an override puts a file path here.
    fileName.clear();
}

void Tfrm_DlgBase::FormCreate(TObject*) {
    std::string fileName;
    GetTitleBackgroundFile(fileName);
    try {
        // With the error code, a path that cannot be examined counts as no file instead of
        // raising; errors of the load itself are caught below.
        std::error_code ec;
        if (!fileName.empty() && std::filesystem::is_regular_file(fileName, ec))
            pnl_Titile->Picture()->LoadFromFile(fileName);
    } catch (const std::exception&) {
        // A title without its picture is still a usable dialog.
    }
}

void Tfrm_DlgBase::FormShow(TObject*) {
    EnterDialog();
}

void Tfrm_DlgBase::FormClose(TObject*, TCloseAction&) {
    ExitDialog();
}

void Tfrm_DlgBase::pnl_TitileMouseDown(TObject* sender, TMouseButton, TShiftState, int32_t, int32_t) {
    // A dialog that is not in its normal state, such as a maximised one, cannot be dragged.
    if (WindowState() != TWindowState::wsNormal) return;
    // The pressed control may hold the mouse capture. It has to be given up before the move
    // command, or the system's loop would not get the mouse.
    if (auto* control = dynamic_cast<TControl*>(sender)) control->SetMouseCapture(false);
    winapi::ReleaseCapture();
    winapi::SendMessageW(Handle(), winapi::WM_SYSCOMMAND, kMoveByCaption, 0);
}

void Tfrm_DlgBase::pnl_TitileDblClick(TObject*) {
    if (WindowState() != TWindowState::wsNormal) {
        SetWindowState(TWindowState::wsNormal);
        btn_Max->SetVisible(true);
        btn_Restore->SetVisible(false);
        return;
    }
    SetWindowState(TWindowState::wsMaximized);
    // The bounds are set after the state, so the work area decides the final size whatever the
    // state change did to it.
    MaximizeToWorkArea();
    btn_Max->SetVisible(false);
    btn_Restore->SetVisible(true);
}

void Tfrm_DlgBase::MaximizeToWorkArea() {
    // The work area, not the screen less the taskbar's height: a taskbar at the left, right
    // or top edge would otherwise take its width's worth of pixels off the height.
    RECT work = winapi::GetWorkArea();
    SetBounds(work.left, work.top, work.Width(), work.Height());
}

void Tfrm_DlgBase::btn_CloseClick(TObject*) {
    Close();
}

void Tfrm_DlgBase::EnterDialog() {
    if (ShareData()->IsClosing()) return;
    // An empty identifier is the default, so a dialog that sets none leaves the host's record
    // alone.
    if (DialogId.empty()) return;
    CurrentDialog()->SetModuleId(rtl::Utf8ToWide(DialogId));
    CurrentDialog()->SetActive(true);
    CurrentDialog()->Apply();
    CurrentDialog()->SetHandle(Handle());
    CurrentDialog()->SetForm(this);
}

void Tfrm_DlgBase::ExitDialog() {
    // The counterpart of EnterDialog: the host's current dialog goes inactive, but only
    // while it is still this dialog.
    if (ShareData()->IsClosing()) return;
    if (DialogId.empty()) return;
    WideString current;
    CurrentDialog()->GetName(current);
    if (current != rtl::Utf8ToWide(DialogId)) return;
    CurrentDialog()->SetActive(false);
    CurrentDialog()->Apply();
}

TModalResult Tfrm_DlgBase::ShowModal() {
    ShareData()->NotifyModalChange();
    TModalResult result = mrNone;
    try {
        result = TForm::ShowModal();
    } catch (...) {
        // The notice has no argument to tell start from end, so the host gets one call before and
        // one after on the raising path too; the exception then goes on to the caller.
        ShareData()->NotifyModalChange();
        throw;
    }
    ShareData()->NotifyModalChange();
    return result;
}
