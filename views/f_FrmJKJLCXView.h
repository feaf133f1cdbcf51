// The payment-record query view: the payments the bureau recorded for the agent's
// investors in a tax period and report type, sortable by every column, exported to a
// spreadsheet, and tax-payment certificates issued for chosen records with an optional
// export of their images.
#pragma once

#include "QORComboBox.h"
#include "f_FrmPayViewBase.h"
#include "vcl/StdCtrls.h"
#include "vqKoDateEdit.h"

class TfrmJKJLCXView : public TfrmPayViewBase {
public:
    explicit TfrmJKJLCXView(vcl::TComponent* owner);

    controls::TMorvPanel* pnlSearchCondition = nullptr;
    TvqVantrelDateEdit* dtSKSSQQ = nullptr;
    TvqVantrelDateEdit* dtSKSSQZ = nullptr;
    TQORComboBox* cbbBBLB = nullptr;
    TQORSpeedButton* btnSearch = nullptr;
    TQORSpeedButton* btnExport = nullptr;
    TQORSpeedButton* btnWSZMKJ = nullptr;
    com::ComPtr<ISCJYJKJLCXItems> records;

    void btnSearchClick(vcl::TObject* sender);
    void btnExportClick(vcl::TObject* sender);
    void btnWSZMKJClick(vcl::TObject* sender);
    void InitSearchCondition();
    void LoadSCJYJKJLCXItems();
    void VSTCompareNodesEvent(TBaseVirtualTree* sender, PVirtualNode node1, PVirtualNode node2,
                              TColumnIndex column, int32_t& result);

    // The proposed export file name of the search bar's period and report type.
    std::string ExportFileName();
    // The chosen name with ".xls" when it has another extension.
    static std::string WithXlsExtension(const std::string& path);

protected:
    int32_t Channel() const override { return SCJYJKLX::None; }
    std::vector<TViewColumn> Columns() const override;
    void SetGridOptions() override;
    bool QualifiesForArrears(ISCJYTaxPayItem&) override { return false; }
    void Load() override { LoadSCJYJKJLCXItems(); }
    void AfterInitColumns() override { InitSearchCondition(); }
    void RowText(IBusinessObject* row, TColumnIndex column, rtl::WideString& text) override;

private:
    // The sort key of a record in a column (1 to 11).
    std::string SortKey(ISCJYJKJLCXItem& record, TColumnIndex column);
    std::vector<com::ComPtr<ISCJYJKJLCXItem>> CheckedRecords();
    void SetResultButtons(bool enabled);
};
