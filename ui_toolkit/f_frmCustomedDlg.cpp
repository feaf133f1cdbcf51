/*
 * Adds a drop shadow to the base dialog and restyles the title and bottom panels that the base
 * constructor has built. The shadow is made in FormCreate, switched on in FormShow and freed in
 * FormDestroy, so the create event has to run before the first show. ShowModal marks the run as
 * modal, and FormShow reads that mark to tie the shadow to the main form's window.
 */
#include "f_frmCustomedDlg.h"

using namespace vcl;
using namespace controls;

Tfrm_CustomedDlg::Tfrm_CustomedDlg(TComponent* owner) : Tfrm_DlgBase(owner) {
    // What the form resource of this class changes in the base's.
    SetClientWidth(798);
    SetPosition(TPosition::poScreenCenter);
    Font()->SetCharset(GB2312_CHARSET);
    pnl_Titile->SetBorderOuter(TFrameStyle::fsFlat);
    pnl_Titile->SetBorderSides(sdBottom);
    pnl_Titile->SetFlatColor(0xE8E4E3);
    btn_SysTitile->SetTop(13);
    lblSysTitle->SetParentFont(true);
    lblSysTitle->SetHeight(20);
    pnlSysTools->SetLeft(696);
    pnlSysTools->SetHeight(42);
    // The base hooks only the title panel for dragging. The icon, the caption and the tool panel
    // lie on top of it and take the mouse there, so they need the same handlers.
    auto mouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int32_t x, int32_t y) {
        pnl_TitileMouseDown(s, b, sh, x, y);
    };
    auto dblClick = [this](TObject* s) { pnl_TitileDblClick(s); };
    btn_SysTitile->OnMouseDown = mouseDown;
    btn_SysTitile->OnDblClick = dblClick;
    lblSysTitle->OnMouseDown = mouseDown;
    lblSysTitle->OnDblClick = dblClick;
    pnlSysTools->OnMouseDown = mouseDown;
    pnlSysTools->OnDblClick = dblClick;
    pnl_Bottom->SetBorderOuter(TFrameStyle::fsFlat);
    pnl_Bottom->SetBorderSides(sdTop);
    pnl_Bottom->SetFlatColor(0xD8D3D1);
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
}

void Tfrm_CustomedDlg::FormCreate(TObject* sender) {
    Tfrm_DlgBase::FormCreate(sender);
    IsModal = false;
    Shadow = new TFormShadow(this);
    Shadow->SetOwnerForm(this);
}

void Tfrm_CustomedDlg::FormShow(TObject* sender) {
    Tfrm_DlgBase::FormShow(sender);
    Shadow->SetActive(true);
    if (IsModal && Application && Application->MainForm())
        SetShadowOwnerWindow(Application->MainForm()->Handle());
}

void Tfrm_CustomedDlg::FormDestroy(TObject*) {
    if (!Shadow) return;
    Shadow->Free();
    Shadow = nullptr;
}

void Tfrm_CustomedDlg::SetShadowOwnerWindow(HWND handle) {
    if (Shadow) Shadow->SetOwnerWindow(handle);
}

TModalResult Tfrm_CustomedDlg::ShowModal() {
    // Set before the base call, because FormShow runs inside it and reads the flag.
    IsModal = true;
    return Tfrm_DlgBase::ShowModal();
}
