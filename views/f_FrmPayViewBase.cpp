/*
 * Builds the form the payment views share, fills its grid and gives the views their common steps
 * for messages and actions. The constructor lays out the panels and a stopped timer, FormCreate
 * makes the grid viewer, and FormShow makes the columns and starts the timer. The timer then runs
 * Load, which fetches `items`, trims them by their owed-tax state and puts them in the grid. Cell
 * texts are worked out from the row's item each time the grid asks for them. Form events and load
 * steps run inside named guards, and the service getters throw when a service is missing, so they
 * count on a guard around them.
 */
#include "f_FrmPayViewBase.h"

#include "f_CodeDictIntf.h"
#include "f_GlobalAccessIntf.h"
#include "f_QOR_SCJY_DecFeedMgrIntf.h"
#include "f_frmVST.h"
#include "rtl/Currency.h"
#include "rtl/Format.h"
#include "vcl/Forms.h"

using namespace vcl;
using controls::TMorvPanel;

namespace {

constexpr TColor kHintColor = 551935;
constexpr TColor kBarBorderColor = 14737632;
constexpr TColor kButtonFontColor = 3355443;

// The parent is also the owner, so the panel goes with it and callers keep plain pointers they
// must not delete.
TMorvPanel* WhitePanel(TWinControl* parent, const std::string& name, TAlign align) {
    auto* panel = new TMorvPanel(parent);
    panel->SetName(name);
    panel->SetParent(parent);
    panel->SetBorderOuter(controls::TFrameStyle::fsNone);
    panel->SetColor(clWhite);
    panel->SetAlign(align);
    return panel;
}

} // namespace

TfrmPayViewBase::TfrmPayViewBase(TComponent* owner, std::string className)
    : Tfrm_CustomedViewer(owner), className_(std::move(className)) {
    // Builds only the fixed parts. What depends on a view's overrides, such as Columns() or
    // SetGridOptions(), waits for the form events, because a virtual call from this constructor
    // would not reach the derived class.
    BuildForm();
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
}

TfrmPayViewBase::~TfrmPayViewBase() = default;

void TfrmPayViewBase::BuildForm() {
    SetColor(clWhite);
    WhitePanel(this, "pnlLeft", TAlign::alLeft)->SetWidth(10);
    WhitePanel(this, "pnlRight", TAlign::alRight)->SetWidth(10);
    // Aligned to the client area, so it takes what the two 10-wide side strips leave; pnlVST does
    // the same between the button bar and the hint panel.
    pnlMain = WhitePanel(this, "pnlMain", TAlign::alClient);

    pnlBtn = WhitePanel(pnlMain, "pnlBtn", TAlign::alTop);
    pnlBtn->SetHeight(42);
    pnlBtn->SetBorderOuter(controls::TFrameStyle::fsFlat);
    pnlBtn->SetBorderSides(controls::sdLeft | controls::sdTop);
    pnlBtn->SetFlatColor(kBarBorderColor);

    MorvPanel1 = WhitePanel(pnlMain, "MorvPanel1", TAlign::alBottom);
    pnlVST = WhitePanel(pnlMain, "pnlVST", TAlign::alClient);

    tmrLoadData = new TTimer(this);
    // Stays off until FormShow. A tick arrives through the message loop, so the first load starts
    // after FormShow has returned and not inside it.
    tmrLoadData->SetEnabled(false);
    tmrLoadData->SetInterval(10);
    tmrLoadData->OnTimer = [this](TObject* s) { tmrLoadDataTimer(s); };
}

// Places buttons from left to right with a gap of 14. Starting at 10, widths 88, 88 and 110 give
// lefts 10, 112 and 214, and leave 338 for the next one. The order of the calls is also the index
// that DisableActions and RestoreActions go by.
TQORSpeedButton* TfrmPayViewBase::AddButton(const std::string& name, const std::string& caption,
                                            int32_t width) {
    auto* button = new TQORSpeedButton(pnlBtn);
    button->SetName(name);
    button->SetParent(pnlBtn);
    button->SetBounds(nextButtonLeft_, 4, width, 32);
    button->SetCaption(caption);
    button->Font()->SetName("微软雅黑");
    button->Font()->SetHeight(-14);
    button->Font()->SetColor(kButtonFontColor);
    nextButtonLeft_ += width + 14;
    actionButtons_.push_back(button);
    return button;
}

// The heading sits at 8 and the lines follow from 30 in steps of 20, so three lines land at 30, 50
// and 70; the height has to leave room for them. Calls add up: a second one puts its labels over
// the first ones, and HintLines would return both sets, headings included.
void TfrmPayViewBase::SetHint(int32_t height, const std::vector<std::vector<THintRun>>& lines) {
    MorvPanel1->SetHeight(height);
    auto add = [this](int32_t top, std::vector<THintRun> runs) {
        auto* line = new TViewText(MorvPanel1);
        line->SetParent(MorvPanel1);
        line->SetBounds(10, top, 1400, 20);
        line->SetRuns(std::move(runs));
        hintLines_.push_back(line);
    };
    add(8, {{"温馨提示：", kHintColor, true}});
    int32_t top = 30;
    for (const auto& runs : lines) {
        add(top, runs);
        top += 20;
    }
}

std::vector<std::string> TfrmPayViewBase::HintLines() const {
    std::vector<std::string> lines;
    for (const auto* line : hintLines_)
        lines.push_back(line->Text());
    return lines;
}

// Returns the states by button index, so a button that was already disabled before the action is
// not switched on by the restore.
std::vector<bool> TfrmPayViewBase::DisableActions() {
    std::vector<bool> states;
    for (auto* button : actionButtons_) {
        states.push_back(button->Enabled());
        button->SetEnabled(false);
    }
    return states;
}

// Bounded by both lengths: a button added after the states were taken has no entry and keeps the
// state it has.
void TfrmPayViewBase::RestoreActions(const std::vector<bool>& states) {
    for (size_t i = 0; i < actionButtons_.size() && i < states.size(); ++i)
        actionButtons_[i]->SetEnabled(states[i]);
}

// During an action the wish goes into restoreTo_, since a state set on the button itself would be
// overwritten when the action ends. The button stays disabled until then. A button that did not
// come from AddButton has no entry, so the call does nothing for it while an action runs.
void TfrmPayViewBase::SetActionEnabled(TQORSpeedButton* button, bool enabled) {
    if (actionDepth_ == 0) {
        button->SetEnabled(enabled);
        return;
    }
    for (size_t i = 0; i < actionButtons_.size() && i < restoreTo_.size(); ++i)
        if (actionButtons_[i] == button) restoreTo_[i] = enabled;
}

// --- form life

void TfrmPayViewBase::FormCreate(TObject*) {
    // The viewer has to exist before FormShow, whose InitColumns uses it unchecked.
    GuardedProcedure(OpName("FormCreate"), [&] { AutoCreateVST(pnlVST); });
}

void TfrmPayViewBase::FormShow(TObject*) {
    GuardedProcedure(OpName("FormShow"), [&] {
        InitColumns();
        AfterInitColumns();
        tmrLoadData->SetEnabled(true);
    });
}

void TfrmPayViewBase::FormDestroy(TObject*) {
    // Releases the grid and with it the counted references its rows hold; `items` keeps its own
    // until the view itself is destroyed. After this `viewer` is null, so nothing that touches the
    // grid may run.
    GuardedProcedure(OpName("FormDestroy"), [&] { viewer.reset(); });
}

void TfrmPayViewBase::AutoCreateVST(TMorvPanel* panel) {
    GuardedProcedure(OpName("AutoCreateVST"), [&] {
        viewer = std::make_unique<TVSTGridViewer>(panel);
        viewer->vstMain()->OnGetText = [this](TBaseVirtualTree* s, PVirtualNode n, TColumnIndex c,
                                              vtree::TVSTTextType t,
                                              rtl::WideString& text) { VSTGetTextEvent(s, n, c, t, text); };
        viewer->SetStyle(4);
        // The view's hook runs when the viewer exists but before the check-box settings below, so
        // a view cannot turn those off here.
        SetGridOptions();
        viewer->Options->SetCheckBoxes(true);
        viewer->Options->SetShowSelectAll(true);
        TVstUtils::SetVSTStyle(viewer->vstMain(), 0);
    });
}

void TfrmPayViewBase::InitColumns() {
    GuardedProcedure(OpName("InitColumns"), [&] {
        // Cleared first, so that showing the form again does not append a second set of columns.
        viewer->Columns->Clear();
        // The check column takes index 0, so the view's own columns count from 1: the first entry
        // of Columns() is grid column 1. Code that compares column numbers depends on this.
        TVSTColumn* check = viewer->Columns->Add();
        check->SetCaption("");
        check->SetWidth(30);
        check->SetFieldName("");
        check->SetFixed(true);
        for (const auto& def : Columns()) {
            TVSTColumn* column = viewer->Columns->Add();
            column->SetCaption(def.caption);
            column->SetFieldName(def.field);
            column->SetWidth(def.width);
            column->SetAlignment(def.alignment);
            column->Editable = def.editable;
        }
        viewer->BuildColumns();
    });
}

void TfrmPayViewBase::tmrLoadDataTimer(TObject*) {
    GuardedProcedure(OpName("tmrLoadDataTimer"), [&] {
        // Stopped before the load, not after it. The load can pass through ProcessMessages, and
        // with an interval of 10 a running timer would fire again and start a second load inside
        // the first. Reload switches it on for one more round.
        tmrLoadData->SetEnabled(false);
        Load();
    });
}

void TfrmPayViewBase::Load() {
    // The rows of the last load go before the new items come: each row holds its item, so the
    // grid would keep the whole former list alive while the load makes the next one, and would
    // go on showing items the list no longer holds when the load fails.
    if (!viewer->Rows.Empty()) ShowRows<ISCJYTaxPayItem, ISCJYTaxPayItems>(nullptr);
    // A failed load ends here with the grid already emptied, so no old rows are left to tick.
    if (!LoadTaxPayItems()) return;
    // Has to come before the grid is filled, because it takes entries out of `items`; the hook
    // after it sees the trimmed list too.
    DownloadQSXX();
    AfterArrears();
    ShowVSTGrid();
}

bool TfrmPayViewBase::LoadTaxPayItems() {
    return GuardedOperation(OpName("LoadTaxPayItems"), false, [&] {
        auto manager = Manager();
        com::ComPtr<ISCJYTaxPayCondition> condition;
        manager->CreateCondition(condition.ClearAndGetAddressOf());
        // Asks for items with no channel yet as well as those of this view's channel.
        condition->SetJKLXList({SCJYJKLX::None, Channel()});
        if (manager->LoadTaxPayItems(items, condition.Get(), HostProgressView().Get()) == -1) {
            UI()->ShowMessage(u"查询缴款信息失败。", 0);
            return false;
        }
        return true;
    });
}

// Asks for the owed tax item by item, so that one refusal adds a line to the report and the rest
// still get their turn. Items whose fetch state then is -1 or 6 leave the list and never reach the
// grid.
void TfrmPayViewBase::DownloadQSXX() {
    GuardedProcedure(OpName("DownloadQSXX"), [&] {
        if (!items || items->Count() == 0) return;
        auto manager = Manager();
        auto ui = UI();
        com::ComPtr<IProgressView> pv;
        ui->GetProgressView(pv.ClearAndGetAddressOf());
        pv = EnsureProgressView(pv.Get());
        pv->Show(u"正在获取欠税信息", 100, u"进度");
        const int32_t count = items->Count();
        // Each item gets an equal whole-number share of the bar. With 3 items the step is 33 and
        // the loop ends at 99; CloseBar fills the rest.
        const int32_t step = 100 / count;
        int32_t done = 0;
        std::string report;
        {
            // On every way out the bar is full and the window goes.
            struct CloseBar {
                IProgressView* pv;
                ~CloseBar() {
                    pv->SetPosition(100);
                    if (Application) Application->ProcessMessages();
                    pv->Close();
                }
            } closeBar{pv.Get()};
            // Runs from the end because Delete(i) moves the later entries down; going forward
            // would skip the entry after each deleted one.
            for (int32_t i = count - 1; i >= 0; --i) {
                pv->SetPosition(done * step);
                // Gives the request its own slice of the bar. With 4 items the second one, done =
                // 1, works between 25 and 50. EndStep closes the slice on `continue` and on an
                // exception too, so every BeginRange has its EndRange.
                pv->BeginRange(pv->GetPosition(), (done + 1) * step);
                struct EndStep {
                    IProgressView* pv;
                    int32_t& done;
                    ~EndStep() {
                        ++done;
                        pv->EndRange();
                    }
                } endStep{pv.Get(), done};
                com::ComPtr<ISCJYTaxPayItem> item;
                items->GetItem(i, item.ClearAndGetAddressOf());
                if (!item || !QualifiesForArrears(*item)) continue;
                // The manager takes a list, so the single item travels in one of its own.
                com::ComPtr<ISCJYTaxPayItems> one;
                manager->CreateTaxPayItems(one.ClearAndGetAddressOf());
                one->Add(item.Get());
                if (manager->DownLoadQSXX(one, nullptr) == -1) report += ManagerErrorText() + "\r\n";
                com::ComPtr<ISCJYQSXXItem> arrears;
                item->GetSCJYQSXXItem(arrears.ClearAndGetAddressOf());
                // An item without an owed-tax record counts as state 0 and stays in the list.
                const int32_t state = arrears ? arrears->GetFetchState() : 0;
                if (state == -1) {
                    items->Delete(i);
                } else if (state == 6) {
                    // The payment result is fetched while the item is still at hand; then it
                    // leaves the list like the -1 case, but without a condition on what the call
                    // returned.
                    manager->GetTaxPaymentResult(item.Get(), nullptr);
                    items->Delete(i);
                }
            }
        }
        // An exception ends the loop and leaves through the guard: no report then.
        if (!report.empty()) Report(report);
    });
}

void TfrmPayViewBase::ShowVSTGrid() {
    GuardedProcedure(OpName("ShowVSTGrid"), [&] { ShowRows<ISCJYTaxPayItem>(items.Get()); });
}

void TfrmPayViewBase::VSTGetTextEvent(TBaseVirtualTree*, PVirtualNode node, TColumnIndex column,
                                      vtree::TVSTTextType, rtl::WideString& text) {
    GuardedProcedure(OpName("VSTGetTextEvent"), [&] {
        // Starts from an empty text, so each early return here or in RowText leaves a blank cell.
        text.clear();
        IBusinessObject* row = viewer->MainViewer->RowOf(node);
        if (!row || !viewer->Columns->IsValid(column)) return;
        RowText(row, column, text);
    });
}

// Chooses by field name, not column number, so views can order the shared columns as they like. A
// name that is not known here goes to OwnColumnText.
void TfrmPayViewBase::RowText(IBusinessObject* row, TColumnIndex column, rtl::WideString& text) {
    com::ComPtr<ISCJYTaxPayItem> item = com::ComPtr<IBusinessObject>(row).As<ISCJYTaxPayItem>();
    if (!item) return;
    com::ComPtr<ITaxNsrItem> investor = InvestorOf(*item);
    // Without its investor a row stays blank in every column, also those that need only the item.
    if (!investor) return;
    const std::string& field = (*viewer->Columns)[column]->FieldName;
    if (field == "XM") {
        text = item->GetXM();
    } else if (field == "ZZLX") {
        com::ComPtr<IZZLXCodeDict> dict;
        GetZZLXCodeDict(dict);
        if (dict) text = dict->GetMCByDM(investor->GetZJLXDM());
    } else if (field == "ZZHM") {
        text = investor->GetZJHM();
    } else if (field == "SKSSQQ") {
        text = item->GetSKSSQQ();
    } else if (field == "SKSSQZ") {
        text = item->GetSKSSQZ();
    } else if (field == "BBLB" || field == "SBLX") {
        com::ComPtr<ISCJYDecFeedManager> feed;
        GetSCJYDecFeedManager(feed);
        if (!feed) return;
        if (field == "BBLB")
            feed->GetBBLBMC(item->GetBBLB(), text);
        else
            feed->GetSBLXMC(item->GetSBLX(), text);
    } else if (field == "JKZT") {
        text = Manager()->GetJKZTMC(item->GetJKZT());
    } else if (field == "YBTYE" || field == "ZNJ") {
        // Both amounts come from the owed-tax record, so they are blank for an item that has none,
        // which differs from a shown zero.
        com::ComPtr<ISCJYQSXXItem> arrears;
        item->GetSCJYQSXXItem(arrears.ClearAndGetAddressOf());
        if (arrears)
            text = rtl::W(rtl::CurrToStr(field == "YBTYE" ? arrears->GetYBTYE() : arrears->GetZNJ()));
    } else {
        OwnColumnText(*item, investor.Get(), column, text);
    }
}

// --- services and messages

com::ComPtr<IUIService> TfrmPayViewBase::UI() {
    com::ComPtr<IUIService> ui;
    GetUIService(ui);
    if (!ui) throw rtl::Exception("创建通用界面管理接口失败！");
    return ui;
}

com::ComPtr<ISCJYTaxPayManager> TfrmPayViewBase::Manager() {
    com::ComPtr<ISCJYTaxPayManager> manager;
    GetSCJYTaxPayManager(manager);
    if (!manager) throw rtl::Exception("创建生产经营网上缴款接口失败！");
    return manager;
}

// Gives an empty string when the manager has no error info, so callers can append it without a
// check.
std::string TfrmPayViewBase::ManagerErrorText() {
    com::ComPtr<IErrorInfo> info;
    Manager()->GetErrorInfo(info.ClearAndGetAddressOf());
    if (!info) return {};
    WideString text;
    info->GetMessage(text);
    return rtl::U8(text);
}

com::ComPtr<IProgressView> TfrmPayViewBase::HostProgressView() {
    com::ComPtr<IProgressView> pv;
    UI()->GetProgressView(pv.ClearAndGetAddressOf());
    return pv;
}

void TfrmPayViewBase::Notice(const std::string& text) {
    UI()->ShowMessage(rtl::W(text), 0);
}

void TfrmPayViewBase::Report(const std::string& text, const std::string& caption) {
    // MessageBoxEx takes narrow text, which is converted to code page 936 here, while the button
    // list and the caption go as wide strings. The local keeps the buffer alive during the call.
    std::string bytes = rtl::Utf8ToCp936(text);
    UI()->MessageBoxEx(bytes.c_str(), u"保存;确定", rtl::W(caption));
}

// A missing taxpayer manager gives nil just like an unknown id; unlike UI() and Manager() this
// does not throw, so callers have to test the result.
com::ComPtr<ITaxNsrItem> TfrmPayViewBase::InvestorOf(ISCJYTaxPayItem& item) {
    com::ComPtr<ITaxNsrManager> nsr;
    GetTaxNsrManager(nsr);
    com::ComPtr<ITaxNsrItem> investor;
    if (nsr) nsr->FindNsrItem(item.GetNSRID(), investor.ClearAndGetAddressOf());
    return investor;
}

std::string TfrmPayViewBase::WhoIs(ISCJYTaxPayItem& item, ITaxNsrItem& investor) {
    com::ComPtr<IZZLXCodeDict> dict;
    GetZZLXCodeDict(dict);
    // Without the dictionary the type name is empty and the text reads "name[:number]".
    WideString idType = dict ? dict->GetMCByDM(investor.GetZJLXDM()) : WideString();
    return rtl::U8(item.GetXM()) + "[" + rtl::U8(idType) + ":" + rtl::U8(investor.GetZJHM()) + "]";
}

std::vector<com::ComPtr<ISCJYTaxPayItem>> TfrmPayViewBase::CheckedItems() {
    std::vector<com::ComPtr<ISCJYTaxPayItem>> checked;
    TVirtualStringTree* tree = viewer->vstMain();
    // Has to come before the rows are read: ending the edit is what lets a view's end-of-edit
    // handler write the choice into the item.
    if (tree->IsEditing()) tree->EndEditNode();
    for (const TVSTRow& row : viewer->GetCheckedObjects()) {
        com::ComPtr<ISCJYTaxPayItem> item = row.As<ISCJYTaxPayItem>();
        if (item) checked.push_back(item);
    }
    return checked;
}

TPayChoice TfrmPayViewBase::ChoosePayable(int32_t channel) {
    TPayChoice choice;
    auto manager = Manager();
    manager->CreateTaxPayItems(choice.list.ClearAndGetAddressOf());
    for (const auto& item : CheckedItems()) {
        // The channel is set before the check, so the manager sees the item with it. A refused
        // item keeps the new channel as well.
        item->SetJKLX(channel);
        if (manager->CheckCanPayTax(item.Get()) == -1)
            choice.report += kReportBreak + ManagerErrorText();
        else
            choice.list->Add(item.Get());
    }
    return choice;
}
