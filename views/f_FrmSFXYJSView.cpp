/*
 * Payment view for the agreement channel: it adds three actions to the shared form and a grid
 * column in which the user picks the agreement an item is paid by. The pick is stored in the item
 * as an identifier, and the column looks its text up again at each request. Paying and asking for
 * feedback end with a reload through the base's timer, while updating agreements only redraws the
 * rows. The handlers run through the base's RunAction, so one action at a time is under way. The
 * label in the button bar is shared by the combo's drawing, which shows it, and the end of the
 * edit, which hides it.
 */
#include "f_FrmSFXYJSView.h"

#include "f_GlobalAccessIntf.h"
#include "f_VstEditor.h"
#include "f_frmAutoFeedback.h"

using namespace vcl;

namespace {

constexpr TColor kHintColor = 551935;
// Grid index of the agreement column: the base puts the check column at 0, so the 11th entry of
// Columns() is column 11. Adding or moving an entry before it means changing this number, since
// the cell text and the editor both test it.
constexpr int32_t kAgreementColumn = 11;

// "银行-账号" of an agreement, as the column and the editor show it.
std::string AgreementText(ISCJYSFXYItem& agreement) {
    return rtl::U8(agreement.GetYHHBMC()) + "-" + rtl::U8(agreement.GetJKZH());
}

// May return nil, so callers test it before they count.
com::ComPtr<ISCJYSFXYItems> AgreementsOf(ISCJYTaxPayItem& item) {
    com::ComPtr<ISCJYSFXYItems> agreements;
    item.GetSCJYSFXYItems(agreements.ClearAndGetAddressOf());
    return agreements;
}

} // namespace

TfrmSFXYJSView::TfrmSFXYJSView(TComponent* owner) : TfrmPayViewBase(owner, "TfrmSFXYJSView") {
    // The base constructor has already made pnlBtn and MorvPanel1, which the buttons and hints
    // need. The order of these calls is the order on the bar.
    btnTaxPay = AddButton("btnTaxPay", "立即缴款", 88);
    btnFeedBack = AddButton("btnFeedBack", "缴款反馈", 88);
    btnGXSFXY = AddButton("btnGXSFXY", "更新三方协议", 110);
    btnTaxPay->OnClick = [this](TObject* s) { btnTaxPayClick(s); };
    btnFeedBack->OnClick = [this](TObject* s) { btnFeedBackClick(s); };
    btnGXSFXY->OnClick = [this](TObject* s) { btnGXSFXYClick(s); };

    lblHint = new TViewText(pnlBtn);
    lblHint->SetParent(pnlBtn);
    lblHint->SetBounds(pnlBtn->Width() - 610, 22, 600, 20);
    lblHint->SetAlign(TAlign::alRight);
    lblHint->SetAlignment(TAlignment::taRightJustify);
    lblHint->SetRuns({{"hint", kHintColor}});
    // Hidden, with a placeholder text, until the combo box draws an entry.
    lblHint->SetVisible(false);

    SetHint(118, {
                     {{"1、若投资人、税局、银行已签订《委托银行代缴税款三方协议书》，可使用【三方协议缴款】方"
                       "式缴款；"}},
                     {{"2、"},
                      {"缴款前请先点击【更新三方协议】按钮", kHintColor},
                      {"，更新到最新的三方协议，而后点击【立即缴款】完成税款缴纳；"}},
                     {{"3、若有【缴款状态】为待反馈的记录，可点击【缴款反馈】按钮获取缴款结果。"}},
                 });
}

std::vector<TViewColumn> TfrmSFXYJSView::Columns() const {
    const auto right = TAlignment::taRightJustify;
    return {
        {"姓名", "XM", 90},
        {"证照类型", "ZZLX", 100},
        {"证照号码", "ZZHM", 180},
        {"税款所属期起", "SKSSQQ", 85},
        {"税款所属期止", "SKSSQZ", 85},
        {"报表类型", "BBLB", 85},
        {"申报类型", "SBLX", 85},
        {"缴款状态", "JKZT", 85},
        {"应补(退)税额", "YBTYE", 145, right},
        {"滞纳金", "ZNJ", 130, right},
        {"个人三方协议账户", "SFXYDJUUID", 175, TAlignment::taLeftJustify, true},
    };
}

// Called by the base once the viewer exists. Editing is switched on for the grid as a whole, but
// the editor event below gives an editor for the agreement column alone.
void TfrmSFXYJSView::SetGridOptions() {
    viewer->SetEditable(true);
    viewer->Events->SetOnCreateEditor(
        [this](IBusinessObject* row, int32_t column, com::ComPtr<IVTEditLink>& link) {
            VSTCreateEditorEvent(row, column, link);
        });
    viewer->Options->SetSortable(false);
}

// Only these two states are asked about again after a load. The others skip the refresh, and so
// cannot be dropped from the list by its result either.
bool TfrmSFXYJSView::QualifiesForArrears(ISCJYTaxPayItem& item) {
    const int32_t jkzt = item.GetJKZT();
    return jkzt == SCJYJKZT::NotPaid || jkzt == SCJYJKZT::Failed;
}

void TfrmSFXYJSView::OwnColumnText(ISCJYTaxPayItem& item, ITaxNsrItem*, int32_t column,
                                   rtl::WideString& text) {
    if (column != kAgreementColumn) return;
    // Stays as the cell's text, 39 spaces, when the item has no agreements or its stored
    // identifier matches none of them.
    text = WideString(39, u' ');
    auto agreements = AgreementsOf(item);
    if (!agreements || agreements->Count() < 1) return;
    com::ComPtr<ISCJYSFXYItem> agreement;
    agreements->FindBySFXYDJUUID(item.GetSFXYDJUUID(), agreement.ClearAndGetAddressOf());
    if (agreement) text = rtl::W(AgreementText(*agreement));
}

// Downloads the agreements once per agent and remembers that in the user settings, so later loads
// skip it. For an agent with id 12 the key is "DownloadXY12"; without agent info it is
// "DownloadXY0".
void TfrmSFXYJSView::DownloadSFXY() {
    GuardedProcedure(OpName("DownloadSFXY"), [&] {
        // Returns before the setting is touched, so an empty list does not use up the one
        // automatic download; the next load with items still does it.
        if (!items || items->Count() == 0) return;
        com::ComPtr<IKjywrInfo> agent;
        GetKjywrInfo(agent);
        const WideString key = u"DownloadXY" + rtl::W(std::to_string(agent ? agent->GetKJYWRID() : 0));
        com::ComPtr<IUserSettings> settings;
        GetUserSettings(settings);
        WideString done;
        settings->ReadString(u"SCJY", key, u"0", done);
        // "0" is also the default passed to the read, so a key never written counts as not done.
        if (done != u"0") return;
        auto manager = Manager();
        if (manager->DownloadSFXY(items, HostProgressView().Get()) != 0) Report(ManagerErrorText());
        // Also after a failed download: agreements come later only through the button.
        settings->WriteString(u"SCJY", key, u"1");
    });
}

// Takes the ticked rows as they are, with no channel set and no payment check, and leaves the
// once-only setting alone, so it works however often it is clicked.
void TfrmSFXYJSView::btnGXSFXYClick(TObject*) {
    RunAction("btnGXSFXYClick", [&] {
        auto checked = CheckedItems();
        if (checked.empty()) {
            Notice("请选择列表中需要更新三方协议的记录！");
            return;
        }
        auto manager = Manager();
        com::ComPtr<ISCJYTaxPayItems> list;
        manager->CreateTaxPayItems(list.ClearAndGetAddressOf());
        for (const auto& item : checked)
            list->Add(item.Get());
        // A result other than 0 is a failure here, whereas the base's owed-tax loop tests for -1.
        if (manager->DownloadSFXY(list, HostProgressView().Get()) != 0)
            Report(ManagerErrorText());
        else
            Notice("三方协议更新成功！");
        // Redraws from the same `items` after success and failure alike, because agreement texts
        // may have changed in the items without a reload.
        ShowVSTGrid();
    });
}

void TfrmSFXYJSView::btnTaxPayClick(TObject*) {
    RunAction("btnTaxPayClick", [&] {
        TPayChoice choice = ChoosePayable(SCJYJKLX::Agreement);
        if (choice.list->Count() == 0) {
            // The refusals go along with the message, so a user whose ticked rows were all turned
            // down sees why and not just a request to tick some.
            Report("请选择列表中需要缴款的记录。" + choice.report);
            return;
        }
        auto manager = Manager();
        // A failure is reported but does not end the action: part of the items may have been
        // taken, and their states are looked at below.
        if (manager->PayTax_SFXY(choice.list.Get(), HostProgressView().Get()) != 0)
            Report(ManagerErrorText() + choice.report);
        // Only what the bureau took is waited for and asked about: a refused item is back at
        // status 0, and asking after it would mark it failed as a request the bureau never had.
        com::ComPtr<ISCJYTaxPayItems> sent;
        manager->CreateTaxPayItems(sent.ClearAndGetAddressOf());
        for (int32_t i = 0; i < choice.list->Count(); ++i) {
            com::ComPtr<ISCJYTaxPayItem> item;
            choice.list->GetItem(i, item.ClearAndGetAddressOf());
            if (item && item->GetJKZT() == SCJYJKZT::AwaitingFeedback) sent->Add(item.Get());
        }
        if (sent->Count() > 0) {
            ShowAutoFeedback();
            // The return value is not used; the manager's text is shown as the outcome either way.
            manager->FeedBack_SFXY(sent.Get(), HostProgressView().Get());
            Report(ManagerErrorText());
        }
        // Only starts the timer. The load itself comes with a later timer message, and it empties
        // the grid, so nothing after this may count on the rows.
        Reload();
    });
}

void TfrmSFXYJSView::btnFeedBackClick(TObject*) {
    RunAction("btnFeedBackClick", [&] {
        auto manager = Manager();
        com::ComPtr<ISCJYTaxPayItems> list;
        manager->CreateTaxPayItems(list.ClearAndGetAddressOf());
        for (const auto& item : CheckedItems()) {
            const int32_t jkzt = item->GetJKZT();
            // Ticked rows in other states are left out without a word. With one paid, one failed
            // and one awaiting row ticked, only the last is asked about; the notice below appears
            // when none is left.
            if (jkzt == SCJYJKZT::AwaitingFeedback || jkzt == SCJYJKZT::Undetermined) list->Add(item.Get());
        }
        if (list->Count() == 0) {
            Notice("请正确选择需要获取反馈的记录。");
            return;
        }
        manager->FeedBack_SFXY(list.Get(), HostProgressView().Get());
        Report(ManagerErrorText());
        Reload();
    });
}

// Lists the item's agreements as texts and sets `current` to the index of the chosen one, or -1
// when none is chosen or the identifier is no longer in the list. Position i in the result is
// position i in the agreement list, which ApplyAgreementChoice relies on.
std::vector<std::string> TfrmSFXYJSView::AgreementChoices(ISCJYTaxPayItem& item, int32_t& current) {
    std::vector<std::string> choices;
    current = -1;
    auto agreements = AgreementsOf(item);
    if (!agreements) return choices;
    const WideString chosen = item.GetSFXYDJUUID();
    for (int32_t i = 0; i < agreements->Count(); ++i) {
        com::ComPtr<ISCJYSFXYItem> agreement;
        agreements->GetItem(i, agreement.ClearAndGetAddressOf());
        if (!agreement) {
            // An empty entry holds the place of a missing agreement. With A, nil, B the choices
            // are "A", "", "B", and picking B gives 2, its index in the agreement list; skipping
            // the gap would give 1.
            choices.emplace_back();
            continue;
        }
        // By the identifier, not by the text: two agreements may read the same.
        if (current < 0 && !chosen.empty() && agreement->GetSFXYDJUUID() == chosen)
            current = static_cast<int32_t>(choices.size());
        choices.push_back(AgreementText(*agreement));
    }
    return choices;
}

// Writes the picked agreement's identifier into the item in memory. A paid item keeps the one it
// has, and index -1, nothing picked, changes nothing.
void TfrmSFXYJSView::ApplyAgreementChoice(ISCJYTaxPayItem& item, int32_t index) {
    GuardedProcedure(OpName("AfterEndEdit"), [&] {
        lblHint->SetVisible(false);
        if (item.GetJKZT() == SCJYJKZT::Paid || index < 0) return;
        auto agreements = AgreementsOf(item);
        // Tests the index against the list as it is now, not as it was when the combo was filled.
        if (!agreements || index >= agreements->Count()) return;
        com::ComPtr<ISCJYSFXYItem> agreement;
        agreements->GetItem(index, agreement.ClearAndGetAddressOf());
        if (agreement) item.SetSFXYDJUUID(agreement->GetSFXYDJUUID());
    });
}

void TfrmSFXYJSView::VSTCreateEditorEvent(IBusinessObject*, int32_t column, com::ComPtr<IVTEditLink>& link) {
    GuardedProcedure(OpName("VSTCreateEditorEvent"), [&] {
        // A null link means no editor, so it is cleared first and filled in for the agreement
        // column only.
        link = nullptr;
        if (column != kAgreementColumn) return;
        constexpr uint8_t kComboEditor = 3;
        com::ComPtr<f_VstEditor::TPropertyEditLink> editor(new f_VstEditor::TPropertyEditLink(kComboEditor));
        editor->SetOnInitComboBox([this](controls::TVantrelComboBox* combo, TBaseVirtualTree* tree,
                                         PVirtualNode node,
                                         TColumnIndex c) { InitCombobox(combo, tree, node, c); });
        editor->SetOnAfterEndEdit([this](TWinControl* control, TBaseVirtualTree* tree, PVirtualNode node,
                                         TColumnIndex c) { AfterEndEdit(control, tree, node, c); });
        // The link takes its own reference, so the editor outlives the local pointer.
        link = editor.Get();
    });
}

void TfrmSFXYJSView::InitCombobox(controls::TVantrelComboBox* combo, TBaseVirtualTree*, PVirtualNode node,
                                  TColumnIndex) {
    GuardedProcedure(OpName("InitCombobox"), [&] {
        IBusinessObject* row = viewer->MainViewer->RowOf(node);
        com::ComPtr<ISCJYTaxPayItem> item =
            row ? com::ComPtr<IBusinessObject>(row).As<ISCJYTaxPayItem>() : nullptr;
        if (!item) return;
        int32_t current = -1;
        std::vector<std::string> choices = AgreementChoices(*item, current);
        combo->Items()->Clear();
        for (const auto& text : choices)
            combo->Items()->Add(text);
        // Comes after the entries are added, since the index refers to them; -1 leaves the box
        // with no selection.
        combo->SetItemIndex(current);
        combo->SetDropDownCount(4);
        combo->OnDrawItem = [this](TWinControl* c, int32_t index, RECT rect, TOwnerDrawState state) {
            OnComboboxDrawItem(c, index, rect, state);
        };
        combo->Show();
    });
}

void TfrmSFXYJSView::OnComboboxDrawItem(TWinControl* control, int32_t index, RECT rect, TOwnerDrawState) {
    GuardedProcedure(OpName("OnComboboxDrawItem"), [&] {
        auto* combo = dynamic_cast<controls::TVantrelComboBox*>(control);
        // A draw request can come with index -1 when nothing is selected, and there is no entry to
        // read then.
        if (!combo || index < 0 || index >= combo->Items()->Count()) return;
        const std::string& text = (*combo->Items())[index];
        if (TCanvas* canvas = combo->ItemCanvas()) canvas->TextOut(rect.left, rect.top, text);
        // The text goes to the label even when there is no canvas to draw on. It stays visible
        // there until the edit ends.
        lblHint->SetRuns({{text, kHintColor}});
        lblHint->SetVisible(true);
    });
}

// Both ways out hide the label: directly when there is no payment item or combo box, otherwise
// inside ApplyAgreementChoice.
void TfrmSFXYJSView::AfterEndEdit(TWinControl* control, TBaseVirtualTree*, PVirtualNode node, TColumnIndex) {
    IBusinessObject* row = viewer->MainViewer->RowOf(node);
    com::ComPtr<ISCJYTaxPayItem> item =
        row ? com::ComPtr<IBusinessObject>(row).As<ISCJYTaxPayItem>() : nullptr;
    auto* combo = dynamic_cast<controls::TVantrelComboBox*>(control);
    if (!item || !combo) {
        lblHint->SetVisible(false);
        return;
    }
    ApplyAgreementChoice(*item, combo->ItemIndex());
}
