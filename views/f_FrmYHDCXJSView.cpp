/*
 * Prints bank vouchers for the ticked tax items and voids printed ones, on top of the base view's
 * load and grid. The voucher number of an item, YHDDZSPHM, steers the view: while it is empty, the
 * item shows as not printed, takes part in the owed-tax refresh and is refused for voiding. Both
 * actions end with a reload, so the grid picks up the new state.
 */
#include "f_FrmYHDCXJSView.h"

using namespace vcl;

namespace {

constexpr TColor kHintColor = 551935;
// Counted from 1 through Columns(), where DYZT is the tenth entry, so the two must change
// together.
constexpr int32_t kPrintStateColumn = 10;

} // namespace

TfrmYHDCXJSView::TfrmYHDCXJSView(TComponent* owner) : TfrmPayViewBase(owner, "TfrmYHDCXJSView") {
    btnDYJSPZ = AddButton("btnDYJSPZ", "打印", 65);
    btnZFJSPZ = AddButton("btnZFJSPZ", "作废", 65);
    btnDYJSPZ->OnClick = [this](TObject* s) { btnDYJSPZClick(s); };
    btnZFJSPZ->OnClick = [this](TObject* s) { btnZFJSPZClick(s); };
    SetHint(93, {
                    {{"1、打印银行端缴税凭证后，请及时前往银行缴款，"},
                     {"逾期将需要作废重打并可能产生滞纳金；", kHintColor}},
                    {{"2、重新打印后，"}, {"请以最新打印的凭证为准", kHintColor}, {"完成税款缴纳。"}},
                });
}

std::vector<TViewColumn> TfrmYHDCXJSView::Columns() const {
    const auto right = TAlignment::taRightJustify;
    return {
        {"姓名", "XM", 90},
        {"证照类型", "ZZLX", 100},
        {"证照号码", "ZZHM", 180},
        {"税款所属期起", "SKSSQQ", 90},
        {"税款所属期止", "SKSSQZ", 90},
        {"报表类型", "BBLB", 100},
        {"申报类型", "SBLX", 90},
        {"应补(退)税额", "YBTYE", 145, right},
        {"滞纳金", "ZNJ", 145, right},
        {"打印状态", "DYZT", 100},
        {"缴款状态", "JKZT", 100},
    };
}

com::ComPtr<IUIService> TfrmYHDCXJSView::UI() {
    com::ComPtr<IUIService> ui;
    GetDefaultUIService(ui);
    return ui;
}

void TfrmYHDCXJSView::OwnColumnText(ISCJYTaxPayItem& item, ITaxNsrItem*, int32_t column,
                                    rtl::WideString& text) {
    if (column == kPrintStateColumn) text = item.GetYHDDZSPHM().empty() ? u"未打印" : u"已打印";
}

void TfrmYHDCXJSView::btnDYJSPZClick(TObject*) {
    RunAction("btnDYJSPZClick", [&] {
        TPayChoice choice = ChoosePayable(SCJYJKLX::BankVoucher);
        if (choice.list->Count() == 0) {
            Report(std::string("请选择列表中需要打印缴税凭证的记录。") + kReportBreak + choice.report);
            return;
        }
        // Just -1 counts as a failure here, and the refusals from the check are added to its
        // message. The reload follows in both cases.
        if (Manager()->PrintYHDJKPZ(choice.list.Get(), HostProgressView().Get()) == -1)
            Report(ManagerErrorText() + kReportBreak + choice.report);
        Reload();
    });
}

void TfrmYHDCXJSView::btnZFJSPZClick(TObject*) {
    RunAction("btnZFJSPZClick", [&] {
        auto manager = Manager();
        std::string report;
        com::ComPtr<ISCJYTaxPayItems> list;
        manager->CreateTaxPayItems(list.ClearAndGetAddressOf());
        for (const auto& item : CheckedItems()) {
            com::ComPtr<ITaxNsrItem> investor = InvestorOf(*item);
            if (!investor) continue;
            const int32_t jkzt = item->GetJKZT();
            // The voucher number is tested first, so an item without one gets that reason whatever
            // its payment state. Of three ticked items, one without a voucher, one Paid and one
            // NotPaid with a voucher, the first two give report lines and the third goes on the
            // list.
            if (item->GetYHDDZSPHM().empty()) {
                report += kReportBreak + WhoIs(*item, *investor) + " 未通过银行端缴款！";
            } else if (jkzt == SCJYJKZT::Paid || jkzt == SCJYJKZT::Undetermined) {
                report += kReportBreak + WhoIs(*item, *investor) + "缴款状态为【" +
                          rtl::U8(manager->GetJKZTMC(jkzt)) + "】，不可作废银行端缴款凭证。";
            } else {
                item->SetJKLX(SCJYJKLX::BankVoucher);
                list->Add(item.Get());
            }
        }
        if (list->Count() == 0) {
            Report("请选择列表中需要作废的记录。" + report);
            return;
        }
        manager->CancelYHJKPZ(list.Get(), HostProgressView().Get());
        report = ManagerErrorText() + report;
        // With no error text and no refusals there is nothing to tell, so no box appears.
        if (!report.empty()) Report(report);
        Reload();
    });
}
