// The confirmation before a card-network payment, which the user can silence for the
// current period ("本月不再提示").
#pragma once

#include "QORSpeedButton.h"
#include "f_ViewHint.h"
#include "f_frmCustomedDlg.h"

namespace controls {
class TVantrelCheckBox;
}

class Tfrm_YLJKHint : public Tfrm_CustomedDlg {
public:
    explicit Tfrm_YLJKHint(vcl::TComponent* owner);

    int32_t Result = 0;
    TViewText* lblLine1 = nullptr;
    TViewText* lblLine2 = nullptr;
    controls::TVantrelCheckBox* chk1 = nullptr;
    TQORSpeedButton* btnSave = nullptr;
    TQORSpeedButton* btnCenter = nullptr;

    void FormCreate(vcl::TObject* sender) override;
    void btnSaveClick(vcl::TObject* sender);
    void btnCenterClick(vcl::TObject* sender);

private:
    // The period's setting when the box is ticked.
    void RememberChoice();
};

// 1 = pay, 0 = do not pay.
int32_t ShowFrmYLJKHint();
