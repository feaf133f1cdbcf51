// Bank-side vouchers: the latest stored voucher of each declaration of the current month that
// is declared and not paid, the payment state of a cloud declaration asked of the bureau
// (J147) and written back to the declaration, and what the vouchers of both channels share.
#include "f_TaxPayG3Impl_Voucher.h"

#include <algorithm>
#include <string>

#include "f_BaseFuncsIntf.h"
#include "f_GlobalAccessIntf.h"
#include "f_PeriodInfoIntf.h"
#include "f_PortalPlatformIntf.h"
#include "f_ServiceIntf.h"
#include "f_SysConfigIntf.h"
#include "f_TaxPayG3Impl_Items.h"
#include "f_TaxPayG3Impl_Rest.h"
#include "rtl/Application.h"
#include "rtl/DateFormat.h"
#include "rtl/Format.h"
#include "rtl/StrUtils.h"
#include "winapi/MessagePump.h"
#include "json/Writer.h"

using rtl::U8;
using rtl::W;

namespace g3 {

// Callers get a declaration that is never null. In DoDeleteYHJKPZ the throw passes an open
// TDbTransaction, whose destructor takes back the delete already run.
com::ComPtr<IQOR_DeclareInfo> DeclarationOf(ITaxPayYHDJKPZItem* voucher) {
    com::ComPtr<IQOR_DeclareInfo> info;
    voucher->GetDeclareInfo(&info);
    if (!info) throw rtl::Exception("银行端缴款凭证没有申报信息");
    return info;
}

com::ComPtr<IKjywrInfo> CurrentAgent() {
    com::ComPtr<IKjywrInfo> agent;
    GetKjywrInfo(agent);
    return agent;
}

// Name and value arrive as UTF-8 and go into the list as code page 936, so Chinese text put into
// the list past this helper would lack the conversion.
void SetParam(IStringList* params, const char* name, const std::string& utf8) {
    params->SetValue(rtl::Utf8ToCp936(name).c_str(), rtl::Utf8ToCp936(utf8).c_str());
}

void SetPayerParams(IStringList* params, ITaxPayYHDJKPZItem* voucher) {
    com::ComPtr<ITaxPayG3YHXXItem> account;
    voucher->GetYHXX(&account);
    if (!account) return;
    SetParam(params, "FKRMC", U8(account->GetFKRMC()));
    SetParam(params, "KHYHMC", U8(account->GetKHYHMC()));
    SetParam(params, "FKRZH", U8(account->GetFKRZH()));
}

// DYCS counts the earlier prints, so the one being made is DYCS + 1: a stored 0 reads "第 1 次打印".
// The voucher itself is not changed.
std::string PrintCountText(ITaxPayYHDJKPZItem* voucher) {
    return "第 " + std::to_string(voucher->GetDYCS() + 1) + " 次打印";
}

// Sums the amounts per pair of names, in order of first appearance. SameText ignores case, so
// "VAT:a" with 10 and "vat:A" with 5 become one line of 15 under the first spelling.
void AddLevy(std::vector<TLevyTotal>& lines, const std::string& item, const std::string& sub,
             rtl::Currency amount) {
    const std::string key = item + ":" + sub;
    auto same = std::find_if(lines.begin(), lines.end(), [&](const TLevyTotal& l) {
        return rtl::SameText(l.zsxmMc + ":" + l.zspmMc, key);
    });
    if (same == lines.end())
        lines.push_back({item, sub, amount});
    else
        same->amount += amount;
}

// The fields are declared first, then the set is opened, then rows are appended; keep that order.
// The amount goes in as text already formatted by %n, not as a number.
void FillLevyDataSet(IMemDataSet* dataSet, const std::vector<TLevyTotal>& lines) {
    dataSet->AddField(u"ZSXMMC", 1, 64);
    dataSet->AddField(u"ZSPMMC", 1, 64);
    dataSet->AddField(u"YJSE", 1, 32);
    dataSet->Open();
    for (const TLevyTotal& line : lines) {
        dataSet->Append();
        dataSet->SetFieldValue(u"ZSXMMC", W(line.zsxmMc));
        dataSet->SetFieldValue(u"ZSPMMC", W(line.zspmMc));
        dataSet->SetFieldValue(u"YJSE", W(rtl::Format("%n", {line.amount})));
        dataSet->Post();
        winapi::ProcessMessages();
    }
}

int32_t PrintVoucherReport(TTaxPayG3Manager& m, const WideString& reportName, IMemDataSet* dataSet,
                           IStringList* params, IStringList* pictures) {
    com::ComPtr<ISysConfig> config;
    GetSysConfig(config);
    const WideString folder = config->GetReportDir();
    com::ComPtr<IPortalPlatform> platform;
    GetPlatformService(platform);
    WideString errorText;
    if (platform->PrintReport(folder + reportName, folder + u"rpt_DKDJYHDJKPZ.xml",
                              folder + u"PrinterSet.xml", 1, 0, rtl::ModuleApplicationHandle(), dataSet,
                              params, errorText, pictures))
        return 0;
    m.SetError(kReportRefusedCode, errorText);
    return -1;
}

com::ComPtr<IExcelService> OpenVoucherTemplate() {
    com::ComPtr<IExcelService> excel;
    GetExcelService(excel);
    com::ComPtr<ISysConfig> config;
    GetSysConfig(config);
    excel->NewWorkbook();
    excel->OpenWorkbook(config->GetExcelTemplateDir() + u"银行端查询缴税凭证.xls");
    return excel;
}

// The fixed cells are written first, while the template's row numbers still hold; the levy rows
// are then inserted at row 7 and push down what stands below. With two lines, the total written on
// row 8 ends on row 10.
void WriteVoucherSheet(IExcelSheet* sheet, ITaxPayYHDJKPZItem* voucher, const TVoucherSheet& content) {
    com::ComPtr<IExcelCells> cells;
    sheet->GetCells(&cells);
    // The column comes first here, while MergeCells takes the row first: set(3, 7, ...) fills the
    // block made by MergeCells(7, 3, 5).
    auto set = [&](int32_t col, int32_t row, const std::string& text) {
        com::ComPtr<IExcelCell> cell;
        cells->GetCell(col, row, &cell);
        if (cell) cell->SetValue(W(text));
    };
    com::ComPtr<IKjywrInfo> agent = CurrentAgent();
    // An optional that is not set leaves the template's own cell content in place.
    if (content.dzsphm) set(2, 1, *content.dzsphm);
    set(5, 1, rtl::FormatDateTime("yyyy年mm月dd日", voucher->GetDYSJ()));
    set(1, 2, U8(agent->GetNSRSBH()));
    set(6, 2, U8(agent->GetSWJGDM()));
    set(1, 3, U8(agent->GetNSRMC()));
    set(6, 3, U8(agent->GetSWJGMC()));
    com::ComPtr<ITaxPayG3YHXXItem> account;
    voucher->GetYHXX(&account);
    if (account) {
        set(1, 4, U8(account->GetFKRMC()));
        set(6, 4, U8(account->GetKHYHMC()));
        set(1, 5, U8(account->GetFKRZH()));
    }
    if (content.jkqx) set(6, 5, *content.jkqx);
    if (content.amountText) set(0, 8, "金额合计（小写）：￥" + *content.amountText);
    if (content.capitalText) set(0, 9, "金额合计（大写）：" + *content.capitalText);
    set(6, 17, PrintCountText(voucher));
    for (const TLevyTotal& line : content.lines) {
        // Each insertion is at the same row, so the line before it moves down and the last of
        // content.lines ends on top.
        sheet->InsertRow(7);
        sheet->MergeCells(7, 0, 2);
        sheet->MergeCells(7, 3, 5);
        set(0, 7, line.zsxmMc);
        set(3, 7, line.zspmMc);
        set(6, 7, rtl::FormatMoney(line.amount, 2));
        winapi::ProcessMessages();
    }
}

// Only this agent's rows go: another agent may hold a voucher of the same numbers.
int32_t DoDeleteYHJKPZ(TTaxPayG3Manager& m, ITaxPayYHDJKPZItem* voucher) {
    // The voucher row and the declaration's number change in one transaction, so neither change is
    // kept without the other. Both failure branches call End(-1), which rolls back at once; an
    // exception leaves the rollback to the destructor.
    return m.Guarded("DoDeleteYHJKPZ", [&] {
        TDbTransaction transaction;
        std::string sql, error;
        FormatSQL(" DELETE FROM YHDJKPZXXB WHERE YHDZSPHM = %q AND KJYWRID = %d ",
                  {voucher->GetYHDZSPHM(), m.AgentId()}, sql);
        if (!m.ExecuteCommand(sql, error)) {
            m.SetError(kDatabaseCode, kDatabaseFailText);
            LogError("[TTaxPayG3Manager.DoDeleteYHJKPZ]" + sql);
            return transaction.End(-1);
        }
        com::ComPtr<IQOR_DeclareInfo> info = DeclarationOf(voucher);
        info->SetDZSPHM(WideString());
        if (m.SaveDeclareInfo(info.Get()) != 0) {
            m.SetError(kDatabaseCode, kDatabaseFailText);
            LogError("[TTaxPayG3Manager.DoDeleteYHJKPZ] 清空SBZB中的电子税票号出错");
            return transaction.End(-1);
        }
        return transaction.End(0);
    });
}

} // namespace g3

namespace {

constexpr char kNoStateText[] = "没有返回明细状态。";

// Asks for the declaration by its SBXH and turns the amount still owed, plus the codes in spList,
// into one JKZT that is saved with the declaration. The early returns come before SetJKZT, so they
// leave the former state in place.
int32_t DoGetTaxPaymentResult(TTaxPayG3Manager& m, ITaxPayYHDJKPZItem* voucher) {
    return m.Guarded("DoGetTaxPaymentResult", [&] {
        m.ClearError();
        com::ComPtr<IQOR_DeclareInfo> info;
        if (voucher) voucher->GetDeclareInfo(&info);
        if (!info) return -1;
        json::Writer w;
        w.BeginObject()
            .Member("nsrlx", "1")
            .Member("nsrdah", g3::AgentDJXH())
            .Member("sbxh", info->GetSBXH());
        w.EndObject();
        g3::TJsonExchange exchange = g3::SendJson(m, u"J147", w.Text());
        if (exchange.result != 0) {
            LogError("[TTaxPayG3Manager.DoGetTaxPaymentResult]  " + U8(m.ErrorText()));
            return -1;
        }
        const auto answer = json::Parse(exchange.answer);
        const json::Value& data = answer ? (*answer)["data"] : json::Value();
        // Without a readable amount still owed the state is unknown: the declaration stays.
        const std::string owedText = data.IsObject() ? g3::Trimmed(data, "ybtye") : std::string();
        std::optional<rtl::Currency> owed;
        // ParseAmount may throw or answer no value; both end as an empty optional, so an
        // unreadable amount is not taken for 0, which would mean Paid.
        try {
            owed = json::ParseAmount(owedText);
        } catch (...) {
            owed.reset();
        }
        if (!data.IsObject() || !owed) {
            m.SetError(g3::kBusinessCode, kNoStateText);
            LogError("[TTaxPayG3Manager.DoGetTaxPaymentResult]没有返回明细状态。");
            return -1;
        }
        com::ComPtr<IBaseFuncs> funcs;
        GetBaseFuncs(funcs);
        const double rounded = funcs->RoundTo(owed->ToDouble(), 2);
        int32_t state = G3JKZT::NotPaid;
        if (rounded < 0) {
            state = G3JKZT::NothingToPay;
        } else if (rounded == 0) {
            state = G3JKZT::Paid;
        } else {
            // Something is still owed, so Paid is out of reach here. One A1 decides for NotPaid
            // whatever else is listed; failing that, a code other than A2 gives Undetermined. An
            // A2 beside an unknown code is thus Undetermined, while an A2 alone or an empty list
            // is NotPaid.
            bool toPay = false, other = false;
            for (const json::Value& e : data["spList"].Items()) {
                const std::string code = g3::Trimmed(e, "jsztDm");
                if (code == "A1")
                    toPay = true;
                else if (code != "A2")
                    other = true;
            }
            state = toPay ? G3JKZT::NotPaid : other ? G3JKZT::Undetermined : G3JKZT::NotPaid;
        }
        info->SetJKZT(state);
        info->SetJKXX(WideString());
        return m.SaveDeclareInfo(info.Get()) == -1 ? -1 : 0;
    });
}

} // namespace

// Fills the caller's list with one voucher for each declaration that passes the filters, whether
// or not a voucher row is stored for it. The list is emptied first, so after a -1 from a later
// voucher query it holds those added so far.
int32_t STDCALL TTaxPayG3Manager::LoadTaxPayYHDJKPZObject(ITaxPayG3PCQueryCondition* cond,
                                                          com::ComPtr<ITaxPayYHDJKPZItems>& vouchers,
                                                          IProgressView* view) {
    return Guarded("LoadTaxPayYHDJKPZObject", [&] {
        if (!vouchers) return -1;
        vouchers->Clear();
        com::ComPtr<IQOR_DeclareInfos> infos;
        if (LoadDeclareInfos(cond, infos) == -1) return -1;
        com::ComPtr<IPeriodInfo> period;
        GetPeriodInfo(period);
        const WideString month = period->GetCurrentSDYF();
        const int32_t agent = AgentId();
        for (int32_t i = 0; i < infos->Count(); ++i) {
            com::ComPtr<IQOR_DeclareInfo> info;
            infos->GetItem(i, &info);
            // The month comes from the period information, not from cond, so a condition for
            // another month yields an empty list.
            if (!info || info->GetSDYF() != month || info->GetReportState() != 3) continue;
            if (info->GetJKZT() != G3JKZT::NotPaid && info->GetJKZT() != G3JKZT::Failed) continue;
            std::string sql;
            // The inner query finds the highest print count and the outer one picks that row: of
            // stored counts 1, 2 and 3, row 3 is read. Both name the declaration and the agent,
            // because the same DYCS can occur under others. Without rows Max is NULL, which equals
            // nothing, so the result is empty.
            FormatSQL(
                " select * from YHDJKPZXXB where  DYCS = (select Max(DYCS) from YHDJKPZXXB where WYSBH = %q "
                "and KJYWRID = %d)  and WYSBH = %q and KJYWRID = %d ",
                {info->GetWYSBH(), agent, info->GetWYSBH(), agent}, sql);
            com::ComPtr<IDBQuery> query;
            std::string error;
            if (!OpenQuery(sql, query, error)) {
                SetError(g3::kQueryCode, g3::kQueryFailText);
                return -1;
            }
            com::ComPtr<ITaxPayYHDJKPZItem> voucher;
            // Added before the row is looked at: a declaration with no stored voucher stays in the
            // list with just its declaration and the MinDateTime print time.
            vouchers->AddNew(&voucher);
            voucher->SetDeclareInfo(info.Get());
            voucher->SetDYSJ(rtl::MinDateTime);
            query->First();
            if (query->Eof()) continue;
            com::ComPtr<IDBFields> fields;
            query->GetFields(&fields);
            auto text = [&](const char16_t* name) {
                com::ComPtr<IDBField> field;
                WideString value;
                if (fields) fields->FieldByName(name, &field);
                if (field) field->AsString(value);
                return value;
            };
            auto field = [&](const char16_t* name) {
                com::ComPtr<IDBField> f;
                if (fields) fields->FieldByName(name, &f);
                return f;
            };
            voucher->SetWYSBH(text(u"WYSBH"));
            voucher->SetYHDZSPHM(text(u"YHDZSPHM"));
            // Read through field rather than text, so an absent column leaves the voucher's own
            // value in place.
            if (auto f = field(u"DYCS")) voucher->SetDYCS(f->AsInteger());
            voucher->SetDYSJ(StrToDateTimeDefEx(U8(text(u"DYSJ")), rtl::MinDateTime));
            if (auto f = field(u"SJJE")) voucher->SetSJJE(f->AsCurrency());
            // A voucher with a stored row gets an account object even if these three columns are
            // empty, so SetPayerParams then sets empty values rather than returning early.
            com::ComPtr<ITaxPayG3YHXXItem> account(new TTaxPayG3YHXXItem());
            account->SetKHYHMC(text(u"KHYHMC"));
            account->SetFKRZH(text(u"FKRZH"));
            account->SetFKRMC(text(u"FKRMC"));
            voucher->SetYHXX(account.Get());
        }
        return 0;
    });
}

// The window lives inside the Guarded body, so it is closed before an exception gets out to
// Guarded. Step(100) runs for a failed result as well.
int32_t STDCALL TTaxPayG3Manager::GetTaxPaymentResult(ITaxPayYHDJKPZItem* voucher, IProgressView* view) {
    return Guarded("GetTaxPaymentResult", [&] {
        ClearError();
        g3::TProgressGuard progress(view, u"正在获取税款明细状态");
        progress.Step(20);
        const int32_t r = DoGetTaxPaymentResult(*this, voucher);
        progress.Step(100);
        return r;
    });
}
