// The card-network payment view: one owed item at a time is ordered from the bureau and
// paid on the bureau's payment page in the user's browser; the user says whether it was
// completed, and the view marks the item as sent and fetches its result.
#pragma once

#include "f_FrmPayViewBase.h"

class TfrmYLJSView : public TfrmPayViewBase {
public:
    explicit TfrmYLJSView(vcl::TComponent* owner);

    TQORSpeedButton* btnTaxPay = nullptr;
    TQORSpeedButton* btnFeedBack = nullptr;

    void btnTaxPayClick(vcl::TObject* sender);
    void btnFeedBackClick(vcl::TObject* sender);
    void OpenYLUrl(ISCJYTaxPayItem& item, const WideString& content);

    // The payment page's address: host, port, the page and the content, percent-encoded;
    // empty when the host's address is no http:// or https:// one.
    static std::string PaymentUrl(const WideString& host, int32_t port, const WideString& content);

protected:
    int32_t Channel() const override { return SCJYJKLX::CardNetwork; }
    std::vector<TViewColumn> Columns() const override;
    void SetGridOptions() override { viewer->Options->SetSortable(false); }
    bool QualifiesForArrears(ISCJYTaxPayItem& item) override;
};
