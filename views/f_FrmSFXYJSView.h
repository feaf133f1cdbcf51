// The tripartite-agreement payment view: the payable items with their owed tax and the
// agreement each is paid from, the agreement refresh, the payment, the wait and the
// feedback, all through Brisco's payment manager.
#pragma once

#include "controls/VantrelComboBox.h"
#include "f_FrmPayViewBase.h"
#include "vcl/StdCtrls.h"

class TfrmSFXYJSView : public TfrmPayViewBase {
public:
    explicit TfrmSFXYJSView(vcl::TComponent* owner);

    TQORSpeedButton* btnTaxPay = nullptr;
    TQORSpeedButton* btnFeedBack = nullptr;
    TQORSpeedButton* btnGXSFXY = nullptr;
    TViewText* lblHint = nullptr;

    void btnTaxPayClick(vcl::TObject* sender);
    void btnFeedBackClick(vcl::TObject* sender);
    void btnGXSFXYClick(vcl::TObject* sender);
    void DownloadSFXY();
    // The choice of the agreement editor: index into the item's agreements in list order;
    // a paid item keeps its agreement.
    void ApplyAgreementChoice(ISCJYTaxPayItem& item, int32_t index);
    // The agreement editor of column 11: a combo box of the item's agreements.
    void VSTCreateEditorEvent(IBusinessObject* row, int32_t column, com::ComPtr<IVTEditLink>& link);
    void InitCombobox(controls::TVantrelComboBox* combo, TBaseVirtualTree* tree, PVirtualNode node,
                      TColumnIndex column);
    void OnComboboxDrawItem(vcl::TWinControl* control, int32_t index, vcl::RECT rect,
                            vcl::TOwnerDrawState state);
    void AfterEndEdit(vcl::TWinControl* control, TBaseVirtualTree* tree, PVirtualNode node,
                      TColumnIndex column);
    // The texts the agreement editor offers for an item, and the index of its current one.
    std::vector<std::string> AgreementChoices(ISCJYTaxPayItem& item, int32_t& current);

protected:
    int32_t Channel() const override { return SCJYJKLX::Agreement; }
    std::vector<TViewColumn> Columns() const override;
    void SetGridOptions() override;
    bool QualifiesForArrears(ISCJYTaxPayItem& item) override;
    void AfterArrears() override { DownloadSFXY(); }
    void OwnColumnText(ISCJYTaxPayItem& item, ITaxNsrItem* investor, int32_t column,
                       rtl::WideString& text) override;
};
