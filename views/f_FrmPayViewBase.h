// The skeleton the payment views share: the form (button bar, grid panel, hint panel and
// the one-shot load timer), the grid viewer with the check column, the load of the items
// from Brisco's payment manager, the owed-tax refresh with the progress window, the cell
// texts by field name, the user's messages and the action pattern (ticked rows checked by
// the manager, refusals reported). Each view gives its channel, columns, buttons and hooks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "QORSpeedButton.h"
#include "controls/MorvPanel.h"
#include "f_BusinessIntf_Guard.h"
#include "f_QOR_SCJY_TaxPayMgrIntf.h"
#include "f_TaxNsrIntf.h"
#include "f_ViewHint.h"
#include "f_VstGridView.h"
#include "f_frmCustomedView.h"
#include "vcl/ExtCtrls.h"

struct TViewColumn {
    std::string caption;
    std::string field;
    int32_t width;
    vcl::TAlignment alignment = vcl::TAlignment::taLeftJustify;
    // A click on a cell of the column opens the view's editor.
    bool editable = false;
};

// What the user ticked, checked by the manager for one channel.
struct TPayChoice {
    com::ComPtr<ISCJYTaxPayItems> list; // the items the manager allows
    std::string report;                 // "\n\r" + the reason, per refused item
};

class TfrmPayViewBase : public Tfrm_CustomedViewer {
public:
    TfrmPayViewBase(vcl::TComponent* owner, std::string className);
    ~TfrmPayViewBase() override;

    controls::TMorvPanel* pnlMain = nullptr;
    controls::TMorvPanel* pnlBtn = nullptr;
    controls::TMorvPanel* pnlVST = nullptr;
    controls::TMorvPanel* MorvPanel1 = nullptr;
    vcl::TTimer* tmrLoadData = nullptr;
    std::unique_ptr<TVSTGridViewer> viewer;
    com::ComPtr<ISCJYTaxPayItems> items;

    void FormCreate(vcl::TObject* sender);
    void FormShow(vcl::TObject* sender);
    void FormDestroy(vcl::TObject* sender);
    void tmrLoadDataTimer(vcl::TObject* sender);

    void AutoCreateVST(controls::TMorvPanel* panel);
    void InitColumns();
    bool LoadTaxPayItems();
    void DownloadQSXX();
    void ShowVSTGrid();
    void VSTGetTextEvent(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column,
                         vtree::TVSTTextType type, rtl::WideString& text);

    // The buttons that start actions: all disabled while one runs.
    const std::vector<TQORSpeedButton*>& ActionButtons() const { return actionButtons_; }
    // The hint lines under the grid, as a reader sees them.
    std::vector<std::string> HintLines() const;

protected:
    // The channel C of the load's list [0, C].
    virtual int32_t Channel() const = 0;
    virtual std::vector<TViewColumn> Columns() const = 0;
    // The grid's settings beyond the check boxes and the select-all box.
    virtual void SetGridOptions() {}
    // Whether the owed tax of an item is asked again after the load.
    virtual bool QualifiesForArrears(ISCJYTaxPayItem& item) = 0;
    // After the owed-tax refresh and before the grid is shown (the agreement download).
    virtual void AfterArrears() {}
    // What the load timer runs: the items, the owed-tax refresh, the view's extra step, the grid.
    virtual void Load();
    // After the columns are made and before the first load (the record view's search bar).
    virtual void AfterInitColumns() {}
    // The text of a cell of a row; the shared rules by field name for payment items.
    virtual void RowText(IBusinessObject* row, TColumnIndex column, rtl::WideString& text);
    // A column the shared rules do not know (the row's item, its investor or nil).
    virtual void OwnColumnText(ISCJYTaxPayItem& item, ITaxNsrItem* investor, int32_t column,
                               rtl::WideString& text) {}
    // The host UI service the view talks through.
    virtual com::ComPtr<IUIService> UI();

    // "TfrmSFXYJSView." + method, the name of the operation convention.
    std::string OpName(const char* method) const { return className_ + "." + method; }
    // The manager from the host factory; raises when there is none.
    com::ComPtr<ISCJYTaxPayManager> Manager();
    std::string ManagerErrorText();
    com::ComPtr<IProgressView> HostProgressView();

    void Notice(const std::string& text);
    void Report(const std::string& text, const std::string& caption = "提示信息");

    // The ticked items, in grid order; a running cell edit is ended first, so what the
    // user just chose is what the action reads.
    std::vector<com::ComPtr<ISCJYTaxPayItem>> CheckedItems();
    // The action pattern: each ticked item gets the channel and the manager's check.
    TPayChoice ChoosePayable(int32_t channel);
    // The investor of an item, or nil.
    com::ComPtr<ITaxNsrItem> InvestorOf(ISCJYTaxPayItem& item);
    // "%s[%s:%s]" of an item: name, ID-type name and ID number of its investor.
    std::string WhoIs(ISCJYTaxPayItem& item, ITaxNsrItem& investor);

    // Runs an action with the action buttons disabled, so a second click cannot start a
    // second request while the first runs; on every way out each button gets back the state
    // it had, or the one the action gave it with SetActionEnabled.
    template <class Work> void RunAction(const char* method, Work&& work);
    // An action button's state: kept for the end of a running action, set at once otherwise.
    void SetActionEnabled(TQORSpeedButton* button, bool enabled);
    // The grid's rows replaced by the entries of a list (nil: none) in one update, ended on every
    // way out. The grid keeps a counted reference: no row goes while the grid shows it.
    template <class Item, class List> void ShowRows(List* list);
    // Reload: the timer on again.
    void Reload() { tmrLoadData->SetEnabled(true); }

    TQORSpeedButton* AddButton(const std::string& name, const std::string& caption, int32_t width);
    // Where the next button goes.
    void SetButtonsFrom(int32_t left) { nextButtonLeft_ = left; }
    void SetHint(int32_t height, const std::vector<std::vector<THintRun>>& lines);

private:
    void BuildForm();
    // Disables the action buttons and gives back the states they had.
    std::vector<bool> DisableActions();
    void RestoreActions(const std::vector<bool>& states);

    std::string className_;
    std::vector<TQORSpeedButton*> actionButtons_;
    std::vector<TViewText*> hintLines_;
    int32_t nextButtonLeft_ = 10;
    int32_t actionDepth_ = 0;
    // While an action runs: the state each action button gets back at its end.
    std::vector<bool> restoreTo_;
};

template <class Work> void TfrmPayViewBase::RunAction(const char* method, Work&& work) {
    if (actionDepth_ > 0) return;
    ++actionDepth_;
    restoreTo_ = DisableActions();
    struct Restore {
        TfrmPayViewBase* view;
        ~Restore() {
            --view->actionDepth_;
            view->RestoreActions(view->restoreTo_);
            view->restoreTo_.clear();
        }
    } restore{this};
    GuardedProcedure(OpName(method), std::forward<Work>(work));
}

template <class Item, class List> void TfrmPayViewBase::ShowRows(List* list) {
    viewer->BeginUpdate();
    struct End {
        TVSTGridViewer* v;
        ~End() { v->EndUpdate(); }
    } end{viewer.get()};
    viewer->Rows.Clear();
    const int32_t count = list ? list->Count() : 0;
    for (int32_t i = 0; i < count; ++i) {
        com::ComPtr<Item> item;
        list->GetItem(i, item.ClearAndGetAddressOf());
        if (item) viewer->Rows.Add(item.Get());
    }
    viewer->ShowData();
}

// Line heads of a refusal report, in the order the payment views use them.
inline constexpr char kReportBreak[] = "\n\r";
