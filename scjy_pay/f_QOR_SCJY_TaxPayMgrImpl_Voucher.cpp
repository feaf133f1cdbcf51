// Bank-side payment vouchers: a voucher is asked of the bureau once per item (J140), kept in
// QOR_SCJY_YHDJKPZXX, printed through the host's report service with a count of prints, and
// voided (J141).
#include <string>

#include "f_GlobalAccessIntf.h"
#include "f_KjywrInfoIntf.h"
#include "f_ListIntf.h"
#include "f_MemDataSetIntf.h"
#include "f_PortalPlatformIntf.h"
#include "f_QOR_SCJY_TaxPayMgrImpl_Rest.h"
#include "f_ServiceIntf.h"
#include "f_SysConfigIntf.h"
#include "rtl/Application.h"
#include "rtl/DateFormat.h"
#include "rtl/DateUtils.h"
#include "rtl/Format.h"
#include "rtl/StrUtils.h"
#include "winapi/MessagePump.h"
#include "json/Writer.h"

using rtl::U8;
using rtl::W;

namespace {

// Printing takes each item's voucher from the local table when it is there, otherwise asks the
// bureau for one, stores it and saves the item, and then hands the voucher's JSON to the report
// service. Voiding sends the e-ticket number to the bureau, clears the voucher fields on the item
// and saves it. The item's YHDDZSPHM links the two halves: it is the key to the stored row, and
// clearing it makes the next print ask for a new voucher. Failures travel as return codes, with
// the reason left in the manager's error information, so that text must be read before another
// call replaces it.
constexpr char kPrintYHDJKPZ[] = "TSCJYTaxPayManager.PrintYHDJKPZ";
constexpr char kCancelYHJKPZ[] = "TSCJYTaxPayManager.CancelYHJKPZ";
constexpr char kDoDownLoadYHJKPZ[] = "TSCJYTaxPayManager.DoDownLoadYHJKPZ";
constexpr char kDoLoadYHJKPZXX[] = "TSCJYTaxPayManager.DoLoadYHJKPZXX";
constexpr char kDoSaveYHDJKPZXX[] = "TSCJYTaxPayManager.DoSaveYHDJKPZXX";
constexpr char kDoPrintYHJKPZ[] = "TSCJYTaxPayManager.DoPrintYHJKPZ";
constexpr char kInitParams[] = "TSCJYTaxPayManager.InitYHJKPZPrintParams";
constexpr char kInitDataSet[] = "TSCJYTaxPayManager.InitYHJKPZPrintDataSet";
constexpr char kDoCancelYHJKPZ[] = "TSCJYTaxPayManager.DoCancelYHJKPZ";
constexpr int32_t kReportRefused = 2002024;
// A voucher without its e-ticket number cannot be found, printed again or voided: refused as
// the withholding side refuses it.
constexpr int32_t kNoTicketCode = 2006006;
constexpr char kNoTicket[] =
    "下载【银行端查询缴款凭证】失败，可能已通过其他渠道进行了申报作废、银行端缴税凭证打印或缴"
    "款操作，请确认。";
// Shared by the DYSJ column and the report's DQRQ parameter, so changing it alters what is stored
// as well as what is printed.
constexpr char kDateTimeFormat[] = "yyyy-mm-dd hh:nn:ss";

using scjy::LogTag;

// Handling the waiting window messages lets the view repaint during the synchronous work, which
// also means that message handlers can run between two steps of a print or a void.
void Pump(IProgressView* view, int32_t position) {
    view->SetPosition(position);
    winapi::ProcessMessages();
}

com::ComPtr<ISCJYQSXXItem> ArrearsOf(ISCJYTaxPayItem* item) {
    com::ComPtr<ISCJYQSXXItem> arrears;
    item->GetSCJYQSXXItem(arrears.ClearAndGetAddressOf());
    return arrears;
}

// What a print needs of an item's voucher state, put back when the new voucher cannot be
// stored (so that a later save does not keep an e-ticket whose voucher is not in the table).
struct TVoucherState {
    int32_t jklx, dycs;
    rtl::TDateTime dysj;
    WideString yhddzsphm;

    static TVoucherState Of(ISCJYTaxPayItem* item) {
        // The values follow the declaration order of the members; jklx and dycs are both int32_t,
        // so swapping them would compile without complaint.
        return {item->GetJKLX(), item->GetDYCS(), item->GetDYSJ(), item->GetYHDDZSPHM()};
    }
    void RestoreTo(ISCJYTaxPayItem* item) const {
        item->SetJKLX(jklx);
        item->SetDYCS(dycs);
        item->SetDYSJ(dysj);
        item->SetYHDDZSPHM(yhddzsphm);
    }
};

// Yes prints the stored text, No leads to a request to the bureau, and Failed stops the print.
enum class EStored { Yes, No, Failed };

// DoLoadYHJKPZXX. A failing query is told apart from a missing row: taking it as "no
// voucher" would ask the bureau for another one.
EStored LoadVoucher(TSCJYTaxPayManager& manager, ISCJYTaxPayItem* item, WideString& jkpzxx) {
    jkpzxx.clear();
    OperationTrace trace(kDoLoadYHJKPZXX);
    try {
        const WideString ticket = item->GetYHDDZSPHM();
        // An item that never received an e-ticket has no row to look for; this is the ordinary
        // first print, so no error is set.
        if (ticket.empty()) return EStored::No;
        std::string sql, error;
        FormatSQL(" select * from QOR_SCJY_YHDJKPZXX where KJYWRID = %d and YHDDZSPHM = %q ",
                  {manager.AgentId(), ticket}, sql);
        com::ComPtr<IDBQuery> query;
        if (!manager.OpenQuery(sql, query, error)) {
            manager.SetError(scjy::kDatabaseCode, scjy::kDatabaseFailText);
            LogError(LogTag(kDoLoadYHJKPZXX) + sql);
            LogDetail(sql, error);
            return EStored::Failed;
        }
        // The agent id and the e-ticket number together pick the row; if several match, the first
        // is used.
        query->First();
        if (query->Eof()) {
            // The text stays in the error information while the print goes on to download a
            // voucher; a later failure or the closing success message replaces it.
            manager.SetError(scjy::kBusinessCode, "没有查询到银行端缴款凭证信息。");
            LogError(LogTag(kDoLoadYHJKPZXX) + "没有查询到银行端缴款凭证信息。");
            return EStored::No;
        }
        com::ComPtr<IDBFields> fields;
        query->GetFields(fields.ClearAndGetAddressOf());
        com::ComPtr<IDBField> text, printed;
        fields->FieldByName(u"JKPZXX", text.ClearAndGetAddressOf());
        fields->FieldByName(u"DYSJ", printed.ClearAndGetAddressOf());
        jkpzxx = W(text->AsUtf8Text());
        // The item takes over the time stored with the voucher, so a reprint shows that time and
        // not the moment of reprinting.
        item->SetDYSJ(printed->AsDateTime());
        return EStored::Yes;
    } catch (const std::exception& e) {
        LogError(LogTag(kDoLoadYHJKPZXX) + rtl::ExceptionMessage(e));
    } catch (...) {
        LogError(LogTag(kDoLoadYHJKPZXX) + "unknown exception");
    }
    // Both handlers end here, so an exception counts as a failed query and does not lead to a
    // request for another voucher.
    return EStored::Failed;
}

// Builds the J140 body with a single entry in "kpSkDTOs". The amounts and the version come from
// the item's arrears record, the declaration number from the item itself, and every call carries a
// new requestId. Amounts are sent in their shortest form, so 1234.50 goes out as 1234.5.
WideString VoucherRequest(ISCJYTaxPayItem* item, ITaxNsrItem* investor) {
    com::ComPtr<IBaseFuncs> funcs;
    GetBaseFuncs(funcs);
    com::ComPtr<ISCJYQSXXItem> arrears = ArrearsOf(item);
    json::Writer body;
    body.BeginObject()
        .Member("nsrlx", "0")
        .Member("nsrdah", investor->GetNSRDAH())
        .Member("requestId", funcs->NewID())
        .Member("jyqdDm", "13");
    body.Key("kpSkDTOs").BeginArray().BeginObject();
    body.Member("sbxh", item->GetSBXH())
        .Member("ybtskxh", arrears->GetYBTSKXH())
        .Member("skssswjgDm", arrears->GetSKSSSWJGDM())
        .Member("sjje", scjy::ShortAmountText(arrears->GetYBTYE()))
        .Member("znj", scjy::ShortAmountText(arrears->GetZNJ()))
        .Member("version", arrears->GetVERSION());
    body.EndObject().EndArray().EndObject();
    return W(body.Text());
}

// Fetches a voucher and puts its details on the item, but stores neither: the caller saves both.
// The setters come after all the checks, so a refused answer leaves the item as it was.
int32_t DownloadVoucher(TSCJYTaxPayManager& manager, ISCJYTaxPayItem* item, WideString& jkpzxx) {
    return GuardedOperation(
        kDoDownLoadYHJKPZ, -1,
        [&] {
            com::ComPtr<ITaxNsrItem> investor = manager.FindInvestorOrReport(item, kDoDownLoadYHJKPZ);
            if (!investor) return -1;
            WideString answer;
            if (!scjy::SendNow(manager, u"J140", VoucherRequest(item, investor.Get()), answer,
                               LogTag(kDoDownLoadYHJKPZ)))
                return -1;
            std::optional<json::Value> parsed = scjy::AnswerObject(answer);
            const json::Value none;
            // A reference into parsed or to none, so both must outlive its last use below.
            const json::Value& data = parsed ? (*parsed)["data"] : none;
            if (!data.IsObject() || !scjy::Usable(data)) {
                manager.SetError(scjy::kBusinessCode, "没有返回欠税信息。");
                LogError(LogTag(kDoDownLoadYHJKPZ) + "没有返回欠税信息。");
                return -1;
            }
            const WideString ticket = data["dzsphm"].AsWide();
            // The check trims and the stored value does not: a number made of blanks is refused,
            // while any other is kept exactly as the bureau sent it.
            if (rtl::Trim(data["dzsphm"].AsText()).empty()) {
                manager.SetError(kNoTicketCode, kNoTicket);
                LogError(LogTag(kDoDownLoadYHJKPZ) + kNoTicket);
                return -1;
            }
            // The whole "data" object is kept, because a reprint reads the ticket number, the
            // deadline and the detail lines from this text without asking the bureau again.
            jkpzxx = W(data.ToJson());
            item->SetJKLX(SCJYJKLX::BankVoucher);
            // The print about to follow is counted here as the first; PrintOne adds one for each
            // later print from the stored voucher.
            item->SetDYCS(1);
            item->SetDYSJ(rtl::Now());
            // Must be set before SaveVoucher runs, which takes the row's e-ticket number and print
            // time from the item and not from the answer.
            item->SetYHDDZSPHM(ticket);
            return 0;
        },
        manager.ErrorSink());
}

// Inserts the voucher under the agent id and e-ticket number, the same pair that LoadVoucher
// searches by. The tax and late-fee columns are filled from the arrears record with two decimals,
// not from the voucher's JSON. A refused command and an exception both return -1, on which the
// caller puts the item's earlier state back.
int32_t SaveVoucher(TSCJYTaxPayManager& manager, ISCJYTaxPayItem* item, const WideString& jkpzxx) {
    OperationTrace trace(kDoSaveYHDJKPZXX);
    try {
        com::ComPtr<ISCJYQSXXItem> arrears = ArrearsOf(item);
        std::string sql, error;
        FormatSQL(" insert into QOR_SCJY_YHDJKPZXX(KJYWRID, YHDDZSPHM, JKPZXX, YBTSE, ZNJ, DYSJ) "
                  "values(%d, %q, %q, %s, %s, %q) ",
                  {manager.AgentId(), item->GetYHDDZSPHM(), jkpzxx, rtl::FormatMoney(arrears->GetYBTYE(), 2),
                   rtl::FormatMoney(arrears->GetZNJ(), 2),
                   rtl::FormatDateTime(kDateTimeFormat, item->GetDYSJ())},
                  sql);
        if (manager.ExecuteCommand(sql, error)) return 0;
        manager.SetError(scjy::kBusinessCode, "保存银行端电子税票信息失败。");
        LogError(LogTag(kDoSaveYHDJKPZXX) + sql);
        LogDetail(sql, error);
    } catch (const std::exception& e) {
        LogError(LogTag(kDoSaveYHDJKPZXX) + rtl::ExceptionMessage(e));
    } catch (...) {
        LogError(LogTag(kDoSaveYHDJKPZXX) + "unknown exception");
    }
    return -1;
}

// A parameter in the report's narrow text.
void SetParam(IStringList* params, const char* name, const std::string& utf8) {
    params->SetValue(rtl::Utf8ToCp936(name).c_str(), rtl::Utf8ToCp936(utf8).c_str());
}

// A key that is absent and a key holding JSON null count alike as missing, so the callers leave
// that parameter or field unset.
bool Present(const json::Value& object, std::string_view key) {
    return object.Has(key) && !object[key].IsNull();
}

// A "sjje" that reads as an amount.
std::optional<rtl::Currency> AmountOf(const json::Value& value) {
    if (value.IsNull()) return std::nullopt;
    if (value.IsNumber()) return value.AsCurrency();
    // Text that is no amount becomes an empty result here, so one odd detail line does not fail
    // the whole print.
    try {
        return json::ParseAmount(value.AsText());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Fills the report's single values: the heading data from the investor, the item and the agent,
// the rest from the voucher. An investor that cannot be found fails the print; a voucher member
// that is missing just leaves its parameter out.
int32_t InitParams(TSCJYTaxPayManager& manager, ISCJYTaxPayItem* item, const json::Value& voucher,
                   IStringList* params) {
    return GuardedOperation(
        kInitParams, -1,
        [&] {
            com::ComPtr<ITaxNsrItem> investor = manager.FindInvestorOrReport(item, kInitParams);
            if (!investor) return -1;
            com::ComPtr<IKjywrInfo> agent;
            GetKjywrInfo(agent);
            if (Present(voucher, "dzsphm")) SetParam(params, "DZSPHM", voucher["dzsphm"].AsText());
            // An item without a print time, stored as 0, is printed with the present time.
            const rtl::TDateTime printed = item->GetDYSJ() > 0 ? item->GetDYSJ() : rtl::Now();
            SetParam(params, "DQRQ", rtl::FormatDateTime(kDateTimeFormat, printed));
            SetParam(params, "NSRSBH", U8(investor->GetNSRSBH()));
            SetParam(params, "NSRMC", U8(item->GetXM()));
            SetParam(params, "SKSSSWJGDM", U8(agent->GetSWJGDM()));
            SetParam(params, "SKSSSWJGMC", U8(agent->GetSWJGMC()));
            if (Present(voucher, "spXjqx")) SetParam(params, "SKXJRQ", voucher["spXjqx"].AsText());
            if (Present(voucher, "spMxInfoDTOs")) {
                // Adds up the detail lines that hold a readable amount: "sjje" of 100.5, null and
                // "20.25" give 120.75. The sum is printed twice, in figures as JEHJXX and in
                // Chinese wording as JEHJDX.
                rtl::Currency total;
                for (const json::Value& entry : voucher["spMxInfoDTOs"].Items())
                    if (Present(entry, "sjje"))
                        if (auto amount = AmountOf(entry["sjje"])) total += *amount;
                SetParam(params, "JEHJXX", "￥" + rtl::Format("%n", {total}));
                com::ComPtr<IBaseFuncs> funcs;
                GetBaseFuncs(funcs);
                SetParam(params, "JEHJDX", U8(funcs->MoneyToChinese(total)));
            }
            return 0;
        },
        manager.ErrorSink());
}

// Makes one report row per detail entry. The fields are defined before the set is opened, and each
// row lies between its own Append and Post; a member missing from the entry leaves its field
// unset.
int32_t InitDataSet(TSCJYTaxPayManager& manager, const json::Value& details, IMemDataSet* dataSet) {
    return GuardedOperation(
        kInitDataSet, -1,
        [&] {
            dataSet->AddField(u"ZSXMMC", 1, 64);
            dataSet->AddField(u"ZSPMMC", 1, 64);
            dataSet->AddField(u"YJSE", 1, 32);
            dataSet->Open();
            for (const json::Value& entry : details.Items()) {
                dataSet->Append();
                if (Present(entry, "zsxmMc")) dataSet->SetFieldValue(u"ZSXMMC", entry["zsxmMc"].AsWide());
                if (Present(entry, "zspmMc")) dataSet->SetFieldValue(u"ZSPMMC", entry["zspmMc"].AsWide());
                if (Present(entry, "sjje")) {
                    // An amount that cannot be read is shown as the bureau sent it, although the
                    // total in InitParams passes over it.
                    std::optional<rtl::Currency> amount = AmountOf(entry["sjje"]);
                    dataSet->SetFieldValue(u"YJSE",
                                           amount ? W(rtl::Format("%n", {*amount})) : entry["sjje"].AsWide());
                }
                dataSet->Post();
                winapi::ProcessMessages();
            }
            return 0;
        },
        manager.ErrorSink());
}

// Works the same for a stored voucher and a fresh one, since both arrive as the same JSON text.
// Parameters and rows are prepared first, so a failure in either returns before the report service
// is called.
int32_t PrintVoucher(TSCJYTaxPayManager& manager, ISCJYTaxPayItem* item, const WideString& jkpzxx) {
    return GuardedOperation(
        kDoPrintYHJKPZ, -1,
        [&] {
            std::optional<json::Value> voucher = json::Parse(std::u16string_view(jkpzxx));
            if (!voucher) {
                manager.SetError(scjy::kBusinessCode, "没有返回银行端缴款凭证报文。");
                LogError(LogTag(kDoPrintYHJKPZ) + "没有返回银行端缴款凭证报文。");
                return -1;
            }
            com::ComPtr<ISysConfig> config;
            GetSysConfig(config);
            const WideString folder = config->GetReportDir();
            com::ComPtr<IListService> lists;
            GetListService(lists);
            com::ComPtr<IStringList> params;
            lists->CreateStringList(params.ClearAndGetAddressOf());
            if (InitParams(manager, item, *voucher, params.Get()) != 0) return -1;
            com::ComPtr<IBaseFuncs> funcs;
            GetBaseFuncs(funcs);
            com::ComPtr<IMemDataSet> dataSet;
            funcs->CreateMemDataSet(dataSet.ClearAndGetAddressOf());
            if (InitDataSet(manager, (*voucher)["spMxInfoDTOs"], dataSet.Get()) != 0) return -1;
            com::ComPtr<IPortalPlatform> platform;
            GetPlatformService(platform);
            WideString errorText;
            // The service answers true on success; otherwise its errorText becomes the reason the
            // user reads.
            if (platform->PrintReport(folder + u"rpt_ScjyTaxPayYHJKPZ.rav",
                                      folder + u"rpt_ScjyTaxPayYHJKPZ.xml", folder + u"PrinterSet.xml", 1, 1,
                                      rtl::ModuleApplicationHandle(), dataSet.Get(), params.Get(), errorText,
                                      nullptr))
                return 0;
            manager.SetError(kReportRefused, errorText);
            LogError(LogTag(kDoPrintYHJKPZ) + U8(errorText));
            return -1;
        },
        manager.ErrorSink());
}

// Steps 3.1 to 3.4 for one item; false stops the print.
bool PrintOne(TSCJYTaxPayManager& manager, ISCJYTaxPayItem* item, IProgressView* view, int32_t& position,
              int32_t step) {
    WideString jkpzxx;
    switch (LoadVoucher(manager, item, jkpzxx)) {
    case EStored::Failed:
        return false;
    case EStored::Yes:
        // Counted and saved before the report runs, so a print refused later has still raised the
        // number, for example from 1 to 2.
        item->SetDYCS(item->GetDYCS() + 1);
        manager.SaveTaxPayItem(item, view);
        break;
    case EStored::No: {
        // Taken before the download, which overwrites these four fields; afterwards the earlier
        // values would be gone.
        const TVoucherState earlier = TVoucherState::Of(item);
        if (DownloadVoucher(manager, item, jkpzxx) != 0) return false;
        if (SaveVoucher(manager, item, jkpzxx) != 0) {
            earlier.RestoreTo(item);
            return false;
        }
        // The voucher is stored but the item would not know its e-ticket: that item failed.
        if (manager.SaveTaxPayItem(item, view) != 0) return false;
        break;
    }
    }
    view->SetCaption(u"正在生成银行端缴税凭证打印预览");
    // The position is the caller's and carries over from item to item: with three items the step
    // is 33 and the bar goes to 33, 66 and 99. Above 100 items the step is 0 and the bar stays
    // where it is.
    position += step;
    Pump(view, position);
    return PrintVoucher(manager, item, jkpzxx) == 0;
}

// Asks the bureau to void the e-ticket and then clears the voucher fields on the item, leaving the
// save to the caller. The row in the voucher table is not deleted here, but without its number on
// the item LoadVoucher no longer looks for it.
int32_t CancelVoucher(TSCJYTaxPayManager& manager, ISCJYTaxPayItem* item, IProgressView* view) {
    return GuardedOperation(
        kDoCancelYHJKPZ, -1,
        [&] {
            com::ComPtr<ITaxNsrItem> investor = manager.FindInvestorOrReport(item, kDoCancelYHJKPZ);
            if (!investor) return -1;
            json::Writer body(json::Escaping::QuoteAndBackslash);
            body.BeginObject()
                .Member("nsrlx", "0")
                .Member("nsrdah", investor->GetNSRDAH())
                .Member("dzsphm", item->GetYHDDZSPHM())
                .EndObject();
            Pump(view, 20);
            WideString answer;
            if (!scjy::SendNow(manager, u"J141", W(body.Text()), answer, LogTag(kDoCancelYHJKPZ) + "  "))
                return -1;
            // Cleared after the send has succeeded: a failed request must leave the number on the
            // item, or the voucher could not be voided at a second try.
            item->SetJKLX(SCJYJKLX::None);
            item->SetDYCS(0);
            item->SetYHDDZSPHM({});
            return 0;
        },
        manager.ErrorSink());
}

} // namespace

// Prints the items in order and stops at the first that fails; those before it stay printed and
// saved. Entries that are no payment items do not stop the run, but they turn the final result
// into -1.
int32_t STDCALL TSCJYTaxPayManager::PrintYHDJKPZ(ISCJYTaxPayItems* items, IProgressView* view) {
    return GuardedOperation(
        kPrintYHDJKPZ, -1,
        [&] {
            ClearError();
            if (!items || items->Count() == 0) return -1;
            com::ComPtr<IProgressView> progress = EnsureProgressView(view);
            progress->Show(u"正在获取银行端缴税凭证", 100, u"进度");
            scjy::TProgressClose close(progress.Get());
            Pump(progress.Get(), 0);
            const int32_t n = items->Count();
            // The count check above keeps n from being 0 in this division.
            const int32_t step = 100 / n;
            int32_t position = 0;
            // Entries that are no payment items are skipped; their lines come first in what
            // the user reads, and the print did not cover every entry.
            std::string skippedLines;
            for (int32_t i = 0; i < n; ++i) {
                std::string skipped;
                com::ComPtr<ISCJYTaxPayItem> item = scjy::EntryAt<ISCJYTaxPayItem>(items, i, skipped);
                if (!item) {
                    skippedLines += skipped + scjy::kLineEnd;
                    continue;
                }
                if (!PrintOne(*this, item.Get(), progress.Get(), position, step)) {
                    // The skipped lines go in front of the failure's own reason, which would
                    // otherwise be all the user sees.
                    if (!skippedLines.empty()) SetErrorText(skippedLines + U8(ErrorText()));
                    return -1;
                }
            }
            SetError(scjy::kBusinessCode, skippedLines + "打印成功。");
            // With three entries of which one is skipped, the two others are printed, the text
            // holds the skipped line and "打印成功。", and the result is still -1.
            return skippedLines.empty() ? 0 : -1;
        },
        ErrorSink());
}

// Unlike the print, this goes on after a failure: every entry gets its own line, and the result is
// 0 when all were voided and saved.
int32_t STDCALL TSCJYTaxPayManager::CancelYHJKPZ(ISCJYTaxPayItems* items, IProgressView* view) {
    return GuardedOperation(
        kCancelYHJKPZ, -1,
        [&] {
            ClearError();
            if (!items || items->Count() == 0) return -1;
            com::ComPtr<IProgressView> progress = EnsureProgressView(view);
            progress->Show(u"正在作废银行端缴款凭证", 100, u"进度");
            scjy::TProgressFinish finish(progress.Get());
            const int32_t n = items->Count();
            int32_t voided = 0;
            std::string lines;
            for (int32_t i = 0; i < n; ++i) {
                std::string skipped;
                com::ComPtr<ISCJYTaxPayItem> item = scjy::EntryAt<ISCJYTaxPayItem>(items, i, skipped);
                Pump(progress.Get(), 20);
                if (!item) {
                    lines += skipped;
                } else if (CancelVoucher(*this, item.Get(), progress.Get()) != 0) {
                    // Read before GetNsrInfoStr is called, because describing the item may
                    // overwrite the error information.
                    const WideString reason = ErrorText();
                    lines += rtl::Format("%s 作废银行端缴款凭证失败，失败原因[%s]",
                                         {GetNsrInfoStr(item.Get()), reason});
                } else if (SaveTaxPayItem(item.Get(), progress.Get()) != 0) {
                    const WideString reason = ErrorText();
                    lines +=
                        rtl::Format("%s 保存缴款信息失败，失败原因[%s]", {GetNsrInfoStr(item.Get()), reason});
                } else {
                    lines += rtl::Format("%s 作废成功。", {GetNsrInfoStr(item.Get())});
                    ++voided;
                }
                lines += scjy::kLineEnd;
            }
            // The error information also carries the summary of a fully successful run. Skipped
            // entries count as failures: five entries with three voided are reported as 5, 3 and
            // 2, and the result is -1.
            SetError(scjy::kBusinessCode,
                     rtl::Format("本次共作废%d条申报记录的缴款凭证，其中作废成功%d条，作废失败%d条。",
                                 {n, voided, n - voided}) +
                         scjy::kLineEnd + "具体记录如下：" + scjy::kLineEnd + lines);
            return voided == n ? 0 : -1;
        },
        ErrorSink());
}
