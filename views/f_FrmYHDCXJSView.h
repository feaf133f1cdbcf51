// The bank-side voucher payment view: a voucher is printed for each owed item, paid at a
// bank counter, or voided to be printed again. All its boxes and progress windows go
// through the host's "Default" UI service.
#pragma once

#include "f_FrmPayViewBase.h"

class TfrmYHDCXJSView : public TfrmPayViewBase {
public:
    explicit TfrmYHDCXJSView(vcl::TComponent* owner);

    TQORSpeedButton* btnDYJSPZ = nullptr;
    TQORSpeedButton* btnZFJSPZ = nullptr;

    void btnDYJSPZClick(vcl::TObject* sender);
    void btnZFJSPZClick(vcl::TObject* sender);

protected:
    int32_t Channel() const override { return SCJYJKLX::BankVoucher; }
    std::vector<TViewColumn> Columns() const override;
    void SetGridOptions() override { viewer->Options->SetSortable(false); }
    bool QualifiesForArrears(ISCJYTaxPayItem& item) override { return item.GetYHDDZSPHM().empty(); }
    void OwnColumnText(ISCJYTaxPayItem& item, ITaxNsrItem* investor, int32_t column,
                       rtl::WideString& text) override;
    com::ComPtr<IUIService> UI() override;
};
