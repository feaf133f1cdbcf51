/*
 * Pays a checked item through the browser and fetches payment results on request. btnTaxPayClick
 * narrows the selection to one item, orders it from the manager and hands the returned content to
 * OpenYLUrl, which opens the page and asks the user how it went. Only after a yes is the item
 * marked, saved and queried, in that order. btnFeedBackClick skips the browser and queries the
 * checked items as a batch. The item's JKZT ties these steps together: it decides who may be
 * queried and carries the result back.
 */
#include "f_FrmYLJSView.h"

#include <cstdio>

#include "f_FrmPayDialog.h"
#include "f_FrmYLJKHint.h"
#include "f_GlobalAccessIntf.h"
#include "f_PortalPlatformIntf.h"
#include "f_SysConfigIntf.h"
#include "winapi/Shell.h"

using namespace vcl;

namespace {

constexpr TColor kHintColor = 551935;

// Every byte but the unreserved ones as %XX, so that no character of the content can end
// the query or change the address.
std::string PercentEncoded(const std::string& text) {
    std::string out;
    // Bytes are read as unsigned: a negative char would be widened and print as eight hex digits
    // instead of two. The UTF-8 bytes E4 B8 AD come out as %E4%B8%AD.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // Room for the percent sign, two digits and the terminating zero.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

bool StartsWith(const std::string& text, const char* prefix) {
    // Searching backwards from position 0 tests only the start of the text, and a text shorter
    // than the prefix simply fails.
    return text.rfind(prefix, 0) == 0;
}

} // namespace

TfrmYLJSView::TfrmYLJSView(TComponent* owner) : TfrmPayViewBase(owner, "TfrmYLJSView") {
    btnTaxPay = AddButton("btnTaxPay", "立即缴款", 88);
    btnFeedBack = AddButton("btnFeedBack", "缴款反馈", 88);
    btnTaxPay->OnClick = [this](TObject* s) { btnTaxPayClick(s); };
    btnFeedBack->OnClick = [this](TObject* s) { btnFeedBackClick(s); };
    // Each inner list is one hint line. The bold run spells out the default colour because the
    // weight comes after it in the run.
    SetHint(108, {
                     {{"1、银联缴税方式对浏览器及版本有一定的要求，具体可查询银联网站。"},
                      {"请将支持银联缴款的浏览器设置为默认浏览器", kHintColor},
                      {"，以免造成跳转到银联缴款浏览器界面失败导致"}},
                     {{"需等待30分钟才能再次获取到欠税信息并缴款。", kHintColor}},
                     {{"2、跳转到银联缴款浏览器界面后，"},
                      {"请尽量保证缴款成功", 0x333333, true},
                      {"，否则也会造成需等待30分钟才能再次获取到欠税信息并缴款。"}},
                 });
}

std::vector<TViewColumn> TfrmYLJSView::Columns() const {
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
        {"滞纳金", "ZNJ", 145, right},
    };
}

bool TfrmYLJSView::QualifiesForArrears(ISCJYTaxPayItem& item) {
    const int32_t jkzt = item.GetJKZT();
    // A payment started on some channel waits for its result, not for new arrears.
    if (jkzt == SCJYJKZT::NotPaid) return item.GetJKLX() == SCJYJKLX::None;
    // A failed payment qualifies again whatever its JKLX is, whereas an unpaid one must still have
    // none.
    return jkzt == SCJYJKZT::Failed;
}

std::string TfrmYLJSView::PaymentUrl(const WideString& host, int32_t port, const WideString& content) {
    const std::string address = rtl::U8(host);
    // What is returned here goes to ShellExecuteW, which also opens files and programs, so
    // anything but a web address becomes the empty string that OpenYLUrl treats as failure. The
    // comparison is case-sensitive.
    if (!StartsWith(address, "http://") && !StartsWith(address, "https://")) return {};
    return address + ":" + std::to_string(port) +
           "/dkdj/api/scjy/yljk?content=" + PercentEncoded(rtl::U8(content));
}

void TfrmYLJSView::btnTaxPayClick(TObject*) {
    RunAction("btnTaxPayClick", [&] {
        TPayChoice choice = ChoosePayable(SCJYJKLX::CardNetwork);
        if (choice.list->Count() == 0) {
            Report("请选择列表中需要缴款的记录。" + choice.report);
            return;
        }
        if (choice.list->Count() > 1) {
            Notice("当前缴款方式不支持批量缴款，请选择一笔待缴款记录。");
            return;
        }
        com::ComPtr<IPeriodInfo> period;
        GetPeriodInfo(period);
        com::ComPtr<IUserSettings> settings;
        GetUserSettings(settings);
        WideString silenced;
        // The setting is stored under the period's key and reads as "0" when absent, so a silenced
        // prompt returns with the next key.
        settings->ReadString(u"ShowFrmYLJKHint", period->GetPeriodKey(), u"0", silenced);
        // The dialog appears only when not silenced, and any answer but 1 stops before anything is
        // ordered.
        if (silenced != u"1" && ShowFrmYLJKHint() != 1) return;
        com::ComPtr<ISCJYTaxPayItem> item;
        choice.list->GetItem(0, item.ClearAndGetAddressOf());
        WideString content;
        // Zero means the order succeeded and content is ready for the page. Any other value falls
        // through to the manager's error text.
        if (Manager()->PayTax_YL(item.Get(), content, HostProgressView().Get()) == 0) {
            OpenYLUrl(*item, content);
            // OpenYLUrl returns no status, so the list is also reloaded after its early exits.
            Reload();
            return;
        }
        Notice(ManagerErrorText() + choice.report);
    });
}

void TfrmYLJSView::OpenYLUrl(ISCJYTaxPayItem& item, const WideString& content) {
    GuardedProcedure(OpName("OpenYLUrl"), [&] {
        WideString key;
        com::ComPtr<ISysConfig> config;
        GetSysConfig(config);
        config->GetAppKey(key);
        com::ComPtr<IPortalPlatform> portal;
        GetPlatformService(portal);
        WideString host, second;
        int32_t port = 0, fourth = 0;
        // A failed lookup and a rejected address both end as an empty url, so one check covers
        // them.
        const std::string url =
            portal->GetProxyAddress(host, second, port, fourth, key) ? PaymentUrl(host, port, content) : "";
        // Without an address the user would wait for a page that never comes.
        if (url.empty()) {
            Notice("获取银联缴款地址失败，请稍后再试。");
            return;
        }
        const WideString target = rtl::W(url);
        // ShellExecuteW signals success with a value above 32; 32 and below are errors.
        if (winapi::ShellExecuteW(Handle(), u"open", target.c_str(), nullptr, nullptr,
                                  winapi::SW_SHOWNORMAL) <= 32) {
            Notice("打开浏览器失败，请检查默认浏览器的设置。");
            return;
        }
        // Unless the user confirms, the item keeps its state and no result is fetched.
        if (ShowPayDialog("提示", "请根据您银联支付的情况点击下面按钮") != 1) return;
        auto manager = Manager();
        // The new state is saved before the query, and a save that returns -1 ends the procedure
        // without querying.
        item.SetJKZT(SCJYJKZT::AwaitingFeedback);
        if (manager->SaveTaxPayItem(&item, HostProgressView().Get()) == -1) {
            Notice("缴款状态更新失败。");
            return;
        }
        com::ComPtr<ITaxNsrItem> investor = InvestorOf(item);
        if (!investor) return;
        // The outcome is read from the item's JKZT afterwards, not from the call itself.
        manager->GetTaxPaymentResult(&item, HostProgressView().Get());
        const std::string who = WhoIs(item, *investor);
        std::string text;
        switch (item.GetJKZT()) {
        case SCJYJKZT::NotPaid:
            text = who + "缴款状态为【待缴款】，请先缴款后再获取反馈。";
            break;
        case SCJYJKZT::Undetermined:
            text = who + "缴款状态为【缴款状态不明】，需等待系统后台处理，可隔天再重新获取反馈或与主管税务机"
                         "关确认缴款结果，"
                         "尽可能避免产生滞纳金。";
            break;
        case SCJYJKZT::Paid:
            text = who + "缴款状态为【缴款成功】。";
            break;
        // Other states, such as AwaitingFeedback, leave the text empty and nothing is reported.
        default:
            break;
        }
        if (!text.empty()) Report(text);
    });
}

void TfrmYLJSView::btnFeedBackClick(TObject*) {
    RunAction("btnFeedBackClick", [&] {
        auto manager = Manager();
        std::string report;
        com::ComPtr<ISCJYTaxPayItems> list;
        manager->CreateTaxPayItems(list.ClearAndGetAddressOf());
        // Items already paid need no query and only add a line to the report. Of three checked
        // items with investors, one of them paid, two enter the list.
        for (const auto& item : CheckedItems()) {
            com::ComPtr<ITaxNsrItem> investor = InvestorOf(*item);
            if (!investor) continue;
            if (item->GetJKZT() == SCJYJKZT::Paid)
                report += kReportBreak + WhoIs(*item, *investor) + "缴款状态为【缴款成功】。";
            else
                list->Add(item.Get());
        }
        if (list->Count() == 0) {
            Report("请正确选择需要获取反馈的记录。" + report);
            return;
        }
        manager->GetTaxPaymentResultsWithThread(list.Get(), HostProgressView().Get());
        Report(ManagerErrorText());
        Reload();
    });
}
