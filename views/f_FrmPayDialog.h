// The question after the browser was opened: whether the card-network payment was
// completed.
#pragma once

#include <string>

#include "QORSpeedButton.h"
#include "controls/VantrelImage.h"
#include "f_ViewHint.h"
#include "f_frmCustomedDlg.h"

class TfrmDialog : public Tfrm_CustomedDlg {
public:
    explicit TfrmDialog(vcl::TComponent* owner);

    int32_t Result = 0;
    // The confirmation icon beside the message.
    controls::TVantrelImage* imgIcon = nullptr;
    TViewText* lblMsg = nullptr;
    TQORSpeedButton* btnLeft = nullptr;
    TQORSpeedButton* btnCenter = nullptr;

    void btnLeftClick(vcl::TObject* sender);
    void btnCenterClick(vcl::TObject* sender);
};

// 1 = "支付完成", 2 = "支付未完成", 0 = closed otherwise.
int32_t ShowPayDialog(const std::string& title, const std::string& msg);
