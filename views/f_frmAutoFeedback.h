// The wait before the feedback of agreement payments is fetched: a modal dialog that
// counts the host's number of one-second ticks with a bar and a percentage, then closes.
#pragma once

#include <cstdint>

#include "controls/MorvPanel.h"
#include "f_ViewHint.h"
#include "f_frmCustomedDlg.h"
#include "vcl/ExtCtrls.h"

class TfrmAutoFeedback : public Tfrm_CustomedDlg {
public:
    explicit TfrmAutoFeedback(vcl::TComponent* owner);

    int32_t Counter = 0;
    int32_t TotalTicks = 0;

    TViewText* lbl1 = nullptr;
    TViewText* lbl2 = nullptr;
    TViewText* lbl3 = nullptr;
    controls::TMorvPanel* imgProcessOuter = nullptr;
    controls::TMorvPanel* imgProcessInner = nullptr;
    vcl::TTimer* tmr1 = nullptr;

    void FormCreate(vcl::TObject* sender) override;
    void tmr1Timer(vcl::TObject* sender);
};

// Creates the dialog, shows it modally and frees it. With no ticks to wait (0 or less from
// the host) the dialog is not shown at all: there is nothing to count.
void ShowAutoFeedback();
