// The base form of every dialog: no system frame, a white title panel that drags the
// dialog and maximises it to the desktop work area on a double click, a close button, a
// white bottom panel for the dialog's buttons, and the host's notices around modal runs.
#pragma once

#include <string>

#include "controls/MorvPanel.h"
#include "f_MorvImageButton.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class Tfrm_DlgBase : public vcl::TForm {
public:
    explicit Tfrm_DlgBase(vcl::TComponent* owner);

    controls::TMorvPanel* pnl_Titile = nullptr;
    TPNGImageButtonEx* btn_SysTitile = nullptr;
    vcl::TLabel* lblSysTitle = nullptr;
    controls::TMorvPanel* pnlSysTools = nullptr;
    TPNGImageButtonEx* btn_Restore = nullptr;
    TPNGImageButtonEx* btn_Max = nullptr;
    TPNGImageButtonEx* btn_Close = nullptr;
    controls::TMorvPanel* pnl_Bottom = nullptr;

    // The identifier under which the dialog registers with the host; no dialog of the
    // system sets it.
    std::string DialogId;

    // The title panel's background picture; the base has none.
    virtual void GetTitleBackgroundFile(std::string& fileName);
    virtual void MaximizeToWorkArea();
    virtual void EnterDialog();
    virtual void ExitDialog();
    // The modal run, with the host told immediately before and after it (also when it raises).
    vcl::TModalResult ShowModal() override;

    void pnl_TitileMouseDown(vcl::TObject* sender, vcl::TMouseButton button, vcl::TShiftState shift,
                             int32_t x, int32_t y);
    void pnl_TitileDblClick(vcl::TObject* sender);
    void btn_CloseClick(vcl::TObject* sender);

    virtual void FormCreate(vcl::TObject* sender);
    virtual void FormShow(vcl::TObject* sender);
    virtual void FormClose(vcl::TObject* sender, vcl::TCloseAction& action);
};
