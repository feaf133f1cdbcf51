// Bank-side vouchers of cloud declarations: asked of the bureau as JSON (J140) for the
// declaration's batch, stored whole in YHDJKPZXXB.JKPZXX so that a voucher can be printed again
// without a request, printed through the host's report service, and voided (J141).
#include <optional>
#include <string>
#include <vector>

#include "f_BaseFuncsIntf.h"
#include "f_GlobalAccessIntf.h"
#include "f_ServiceIntf.h"
#include "f_TaxPayG3Impl_Items.h"
#include "f_TaxPayG3Impl_Rest.h"
#include "f_TaxPayG3Impl_Voucher.h"
#include "rtl/DateFormat.h"
#include "rtl/DateUtils.h"
#include "rtl/Format.h"
#include "rtl/StrUtils.h"
#include "json/Writer.h"

using rtl::U8;
using rtl::W;

namespace {

constexpr char kNotStoredText[] = "没有查询到银行端缴款凭证信息。";

using namespace g3;

// The first batch of the list with the declaration's SBXH.
com::ComPtr<ITaxPayG3PCItem> BatchOf(ITaxPayYHDJKPZItem* voucher, ITaxPayG3PCItems* batches) {
    // DeclarationOf raises for a voucher without a declaration, so that case ends here with an
    // exception and does not look like a missing batch.
    const WideString sbxh = DeclarationOf(voucher)->GetSBXH();
    for (const auto& batch : g3::BatchesOf(batches))
        if (batch->GetSBXH() == sbxh) return batch;
    // A null result is no error for the callers: it sends them to the stored answer in YHDJKPZXXB
    // instead of a new request.
    return nullptr;
}

// The voucher of a J140 answer: "data" with the receipt number; anything else is no voucher.
const json::Value* VoucherData(const json::Value& answer) {
    // The result points into the answer passed in, so it is usable only while that answer lives
    // and is not assigned anew. The callers keep the answer in a local of their loop and take the
    // pointer again in each step.
    if (!answer.IsObject() || !answer.Has("data")) return nullptr;
    const json::Value& data = answer["data"];
    if (!data.IsObject() || g3::Trimmed(data, "dzsphm").empty()) return nullptr;
    return &data;
}

// An absent key and a JSON null both read as empty text, so the callers need no check of their
// own. Where the difference matters, as for the sheet's cells, the caller asks Has first.
std::string TextOf(const json::Value& object, const char* key) {
    if (!object.Has(key) || object[key].IsNull()) return {};
    return object[key].AsText();
}

// Three outcomes are kept apart: no value when the key is absent or null, the amount when it is a
// number or readable text, and zero when the text cannot be parsed. A line with unreadable text
// therefore counts as having an amount, namely 0.
std::optional<rtl::Currency> AmountOf(const json::Value& object, const char* key) {
    if (!object.Has(key) || object[key].IsNull()) return std::nullopt;
    if (object[key].IsNumber()) return object[key].AsCurrency();
    try {
        return json::ParseAmount(rtl::Trim(object[key].AsText()));
    } catch (const std::exception&) {
        return rtl::Currency();
    }
}

// The levy lines merged by item and sub-item, and what they come to.
std::vector<TLevyTotal> LevyTotals(const json::Value& data, rtl::Currency& total,
                                   bool onlyWithAmount = false) {
    // Example with three different items whose sjje is 100, null and "abc": the total is 100
    // either way. By default three lines come back with 100, 0 and 0; with onlyWithAmount the null
    // one is left out and two remain. The total is reset first, so whatever the caller's variable
    // held does not matter.
    std::vector<TLevyTotal> lines;
    total = rtl::Currency();
    // An answer without the list is not refused: it gives no lines and a total of zero, and
    // printing and export go on with that.
    if (!data.Has("spMxInfoDTOs")) return lines;
    for (const json::Value& e : data["spMxInfoDTOs"].Items()) {
        const std::optional<rtl::Currency> amount = AmountOf(e, "sjje");
        if (amount) total += *amount;
        if (!amount && onlyWithAmount) continue;
        AddLevy(lines, TextOf(e, "zsxmMc"), TextOf(e, "zspmMc"), amount.value_or(rtl::Currency()));
    }
    return lines;
}

// Fills the answer only for the caller's next step; nothing is stored here. The answer is emptied
// first, so a send failure cannot leave the previous content in it.
int32_t DoDownLoadYHJKPZ_Cloud(TTaxPayG3Manager& m, json::Value& answer, ITaxPayG3PCItem* batch) {
    return m.Guarded("DoDownLoadYHJKPZ_Cloud", [&] {
        answer = json::Value();
        com::ComPtr<IBaseFuncs> funcs;
        GetBaseFuncs(funcs);
        json::Writer w;
        w.BeginObject()
            .Member("nsrlx", "1")
            .Member("nsrdah", g3::AgentDJXH())
            .Member("requestId", funcs->NewID())
            .Member("jyqdDm", "13");
        w.Key("kpSkDTOs").BeginArray();
        com::ComPtr<ITaxPayG3ZSPMItems> zspms;
        batch->GetZSPMs(&zspms);
        // One entry for each levy line of the batch, all under the batch's SBXH. A batch without a
        // line list still sends its request, with an empty array.
        for (int32_t i = 0; zspms && i < zspms->Count(); ++i) {
            com::ComPtr<ITaxPayG3ZSPMItem> z;
            zspms->GetItem(i, &z);
            w.BeginObject()
                .Member("sbxh", batch->GetSBXH())
                .Member("ybtskxh", std::to_string(z->GetYZPZMXXH()))
                .Member("sjje", rtl::FormatMoney(z->GetYBTSE(), 2))
                .Member("znj", rtl::FormatMoney(z->GetZNJ(), 2))
                .Member("skssswjgDm", z->GetSKSSSWJGDM())
                .Member("version", z->GetVERSION())
                .EndObject();
        }
        w.EndArray().EndObject();
        const g3::TJsonExchange exchange = g3::SendJson(m, u"J140", w.Text());
        // Only a failure to send ends the call here. With any other non-zero result the answer is
        // still read, and VoucherData decides whether it holds a voucher.
        if (exchange.result != 0 && g3::IsFileSendFailure(exchange.result)) return -1;
        // Text that is no JSON becomes a null value, which VoucherData refuses because it is no
        // object. Unreadable answers and answers without a receipt number thus end in the same
        // error.
        answer = json::Parse(exchange.answer).value_or(json::Value());
        if (!VoucherData(answer)) {
            m.SetError(kVoucherDownloadFailCode, kVoucherDownloadFailText);
            return -1;
        }
        return 0;
    });
}

// Stores a voucher whose receipt number is new; the voucher and its declaration take the new
// number and print count only once the row is in.
int32_t DoSaveYHDJKPZXX_Cloud(TTaxPayG3Manager& m, const json::Value& answer, ITaxPayYHDJKPZItem* voucher) {
    return m.Guarded("DoSaveYHDJKPZXX_Cloud", [&] {
        const json::Value* data = VoucherData(answer);
        if (!data) {
            m.SetError(g3::kBusinessCode, kNoVoucherText);
            return -1;
        }
        com::ComPtr<IQOR_DeclareInfo> info = DeclarationOf(voucher);
        const WideString number = W(TextOf(*data, "dzsphm"));
        // This amount is the answer's own sjzje, zero when absent. The printed and exported totals
        // do not use it; they are summed from the levy lines by LevyTotals.
        const rtl::Currency amount = AmountOf(*data, "sjzje").value_or(rtl::Currency());
        // The same receipt number means the voucher is already known: no second row is inserted
        // and the print count stays. Example: a voucher with number A and count 1 keeps count 1
        // when the answer says A; when it says B, a row with count 2 is inserted and the voucher
        // then takes B and 2.
        if (number == voucher->GetYHDZSPHM()) {
            info->SetDZSPHM(number);
            voucher->SetSJJE(amount);
            voucher->SetWYSBH(info->GetWYSBH());
            return 0;
        }
        com::ComPtr<ITaxPayG3YHXXItem> account;
        voucher->GetYHXX(&account);
        // Held in a local until the insert has succeeded; raising the voucher's own count here
        // would count a failed attempt too.
        const int32_t dycs = voucher->GetDYCS() + 1;
        TDbTransaction transaction;
        com::ComPtr<IDBMechanism> db;
        GetDBMechanism(db);
        com::ComPtr<IDBCommand> command;
        db->CreateCommand(nullptr, &command);
        com::ComPtr<IDBParams> params;
        command->GetParams(&params);
        params->Clear();
        // The print and export loops replace an unset DYSJ, which is rtl::MinDateTime, with the
        // current time before they save a downloaded voucher. A new caller has to do the same, or
        // that minimum goes into the row.
        params->AddParam(u"DYSJ", DBDataType::DateTimeText,
                         W(rtl::FormatDateTime(kVoucherTimeFormat, voucher->GetDYSJ())), nullptr);
        // The whole answer is stored, not only its "data" object, because DoLoadYHJKPZ_Cloud hands
        // the parsed text back to VoucherData, which looks for "data" again. Storing the inner
        // object alone would make each reprint fail.
        params->AddTextParam(u"JKPZXX", answer.ToJson(), nullptr);
        params->AddParam(u"WYSBH", DBDataType::Text, info->GetWYSBH(), nullptr);
        params->AddParam(u"KJYWRID", DBDataType::Integer, m.AgentId(), nullptr);
        params->AddParam(u"YHDZSPHM", DBDataType::Text, number, nullptr);
        params->AddParam(u"DYCS", DBDataType::Integer, dycs, nullptr);
        params->AddParam(u"SJJE", DBDataType::Amount, amount, nullptr);
        // The payer account is optional; without one the three account columns get empty text.
        params->AddParam(u"KHYHMC", DBDataType::Text, account ? account->GetKHYHMC() : WideString(), nullptr);
        params->AddParam(u"FKRZH", DBDataType::Text, account ? account->GetFKRZH() : WideString(), nullptr);
        params->AddParam(u"FKRMC", DBDataType::Text, account ? account->GetFKRMC() : WideString(), nullptr);
        if (!command->ExecuteSQL(
                u"INSERT INTO YHDJKPZXXB(KJYWRID, WYSBH, YHDZSPHM, DYCS, DYSJ, SJJE, JKPZXX, "
                u"KHYHMC, FKRZH, FKRMC) VALUES(:KJYWRID,:WYSBH,:YHDZSPHM,:DYCS,:DYSJ,:SJJE,"
                u":JKPZXX,:KHYHMC,:FKRZH,:FKRMC)")) {
            // The database's own text goes to the log only; the user gets the general database
            // message.
            WideString error;
            command->GetLastError(error);
            LogError("[TTaxPayG3Manager.DoSaveYHDJKPZXX_Cloud]" + U8(error));
            m.SetError(g3::kDatabaseCode, g3::kDatabaseFailText);
            return transaction.End(-1);
        }
        info->SetDZSPHM(number);
        voucher->SetSJJE(amount);
        voucher->SetWYSBH(info->GetWYSBH());
        voucher->SetYHDZSPHM(number);
        voucher->SetDYCS(dycs);
        // Saved before the transaction is ended, after the declaration has taken the new number;
        // the order matters, since an earlier save would write the old number.
        m.SaveDeclareInfo(info.Get());
        return transaction.End(0);
    });
}

// Finds the stored answer by this agent and the voucher's current receipt number. It has its own
// try block: an exception is logged and gives -1, without an error text being set here.
int32_t DoLoadYHJKPZ_Cloud(TTaxPayG3Manager& m, ITaxPayYHDJKPZItem* voucher, json::Value& answer) {
    OperationTrace trace("TTaxPayG3Manager.DoLoadYHJKPZ_Cloud");
    try {
        std::string sql;
        FormatSQL(" SELECT * FROM YHDJKPZXXB WHERE KJYWRID = %d AND YHDZSPHM = %q ",
                  {m.AgentId(), voucher->GetYHDZSPHM()}, sql);
        com::ComPtr<IDBQuery> query;
        std::string error;
        // A query that cannot be opened and a query without rows give the user the same message.
        if (!m.OpenQuery(sql, query, error)) {
            m.SetError(g3::kBusinessCode, kNotStoredText);
            LogError("[TTaxPayG3Manager.DoLoadYHJKPZ_Cloud] 没有查询到银行端缴款凭证信息。" + sql);
            return -1;
        }
        query->First();
        if (query->Eof()) {
            m.SetError(g3::kBusinessCode, kNotStoredText);
            LogError("[TTaxPayG3Manager.DoLoadYHJKPZ_Cloud] 没有查询到银行端缴款凭证信息。LQry.RecordCount" +
                     sql);
            return -1;
        }
        com::ComPtr<IDBFields> fields;
        query->GetFields(&fields);
        com::ComPtr<IDBField> text;
        fields->FieldByName(u"JKPZXX", &text);
        // Text that does not parse still returns 0, with a null answer. The refusal comes later,
        // when the print, export or save step calls VoucherData.
        answer = json::Parse(text ? text->AsUtf8Text() : std::string()).value_or(json::Value());
        return 0;
    } catch (const std::exception& e) {
        LogError("[TTaxPayG3Manager.DoLoadYHJKPZ_Cloud]" + rtl::ExceptionMessage(e));
    } catch (...) {
        LogError("[TTaxPayG3Manager.DoLoadYHJKPZ_Cloud]unknown exception");
    }
    return -1;
}

int32_t InitYHJKPZPrintParams_Cloud(TTaxPayG3Manager& m, IStringList* params, ITaxPayYHDJKPZItem* voucher,
                                    const json::Value& data) {
    return m.Guarded("InitYHJKPZPrintParams_Cloud", [&] {
        com::ComPtr<IKjywrInfo> agent = CurrentAgent();
        SetParam(params, "DZSPHM", TextOf(data, "dzsphm"));
        // The date comes from the voucher and not from the clock, so it is the same time that
        // DoSaveYHDJKPZXX_Cloud writes to the row.
        SetParam(params, "DQRQ", rtl::FormatDateTime(kVoucherTimeFormat, voucher->GetDYSJ()));
        SetParam(params, "NSRSBH", U8(agent->GetNSRSBH()));
        SetParam(params, "NSRMC", U8(agent->GetNSRMC()));
        SetParam(params, "SKSSSWJGDM", U8(agent->GetSWJGDM()));
        SetParam(params, "SKSSSWJGMC", U8(agent->GetSWJGMC()));
        SetPayerParams(params, voucher);
        SetParam(params, "SKXJRQ", TextOf(data, "spXjqx"));
        rtl::Currency total;
        // Only the total is wanted here; the merged lines are dropped and built again for the data
        // set. Both come from the same data, so the printed sum matches the printed lines.
        LevyTotals(data, total);
        com::ComPtr<IBaseFuncs> funcs;
        GetBaseFuncs(funcs);
        SetParam(params, "JEHJXX", "￥" + rtl::Format("%n", {total}));
        SetParam(params, "JEHJDX", U8(funcs->MoneyToChinese(total)));
        SetParam(params, "DYCS", PrintCountText(voucher));
        return 0;
    });
}

int32_t InitYHJKPZPrintDataSet_Cloud(TTaxPayG3Manager& m, IMemDataSet* dataSet, const json::Value& data) {
    return m.Guarded("InitYHJKPZPrintDataSet_Cloud", [&] {
        rtl::Currency total;
        // Lines without an amount are kept and printed with zero, unlike the exported sheet, which
        // leaves them out.
        FillLevyDataSet(dataSet, LevyTotals(data, total));
        return 0;
    });
}

int32_t DoPrintYHJKPZ_Cloud(TTaxPayG3Manager& m, const json::Value& answer, ITaxPayYHDJKPZItem* voucher) {
    return m.Guarded("DoPrintYHJKPZ_Cloud", [&] {
        // For an answer loaded from the database this is the first check of its content.
        const json::Value* data = VoucherData(answer);
        if (!data) {
            m.SetError(g3::kBusinessCode, kNoVoucherText);
            return -1;
        }
        com::ComPtr<IListService> lists;
        GetListService(lists);
        com::ComPtr<IStringList> params;
        lists->CreateStringList(&params);
        // Parameters and data set are complete before the report service is called, so a failure
        // in either shows no preview.
        if (InitYHJKPZPrintParams_Cloud(m, params.Get(), voucher, *data) == -1) return -1;
        com::ComPtr<IBaseFuncs> funcs;
        GetBaseFuncs(funcs);
        com::ComPtr<IMemDataSet> dataSet;
        funcs->CreateMemDataSet(&dataSet);
        if (InitYHJKPZPrintDataSet_Cloud(m, dataSet.Get(), *data) == -1) return -1;
        return PrintVoucherReport(m, u"rpt_DKDJYHDJKPZ_Cloud.rav", dataSet.Get(), params.Get(), nullptr);
    });
}

// Fills the first sheet of the voucher template and saves it under the target name. Storing the
// voucher is left to the caller.
int32_t DoExportYHJKPZ_Cloud(TTaxPayG3Manager& m, const json::Value& answer, ITaxPayYHDJKPZItem* voucher,
                             const WideString& target) {
    return m.Guarded("DoExportYHJKPZ_Cloud", [&] {
        const json::Value* data = VoucherData(answer);
        if (!data) {
            m.SetError(g3::kBusinessCode, kNoVoucherText);
            return -1;
        }
        com::ComPtr<IExcelService> excel = OpenVoucherTemplate();
        com::ComPtr<IExcelSheet> sheet;
        excel->GetSheet(0, &sheet);
        if (!sheet) throw rtl::Exception("模板中没有工作表");
        TVoucherSheet content;
        // An absent key leaves the field unset and the template's cell as it is, while a key that
        // is present but null writes empty text. The two amount texts are set in every case, also
        // for a total of zero.
        if (data->Has("dzsphm")) content.dzsphm = TextOf(*data, "dzsphm");
        if (data->Has("spXjqx")) content.jkqx = TextOf(*data, "spXjqx");
        rtl::Currency total;
        std::vector<TLevyTotal> lines = LevyTotals(*data, total, true);
        com::ComPtr<IBaseFuncs> funcs;
        GetBaseFuncs(funcs);
        content.amountText = rtl::Format("%n", {total});
        content.capitalText = U8(funcs->MoneyToChinese(total));
        // Asked of the answer and not of the merged lines: a list that is present but yields no
        // lines still counts as present and leads to the removal of the other sheets.
        const bool hasLines = data->Has("spMxInfoDTOs");
        if (hasLines) content.lines = std::move(lines);
        WriteVoucherSheet(sheet.Get(), voucher, content);
        // Removes sheets 9 down to 1 and keeps sheet 0, the one just filled. Counting down
        // matters: deleting sheet 1 first would move sheet 2 to index 1, and an upward loop would
        // skip it.
        if (hasLines)
            for (int32_t index = 9; index >= 1; --index)
                excel->DeleteSheet(index);
        return excel->SaveAs(target) ? 0 : -1;
    });
}

// Three results that CancelYHJKPZ_Cloud tells apart: 0 when voided at the bureau and deleted
// locally, 1 when voided there but the local delete failed, -1 when no successful voiding was
// confirmed.
int32_t DoCancelYHJKPZ_Cloud(TTaxPayG3Manager& m, ITaxPayYHDJKPZItem* voucher) {
    return m.Guarded("DoCancelYHJKPZ_Cloud", [&] {
        json::Writer w;
        w.BeginObject()
            .Member("nsrlx", "1")
            .Member("nsrdah", g3::AgentDJXH())
            .Member("dzsphm", voucher->GetYHDZSPHM())
            .EndObject();
        const g3::TJsonExchange exchange = g3::SendJson(m, u"J141", w.Text());
        // Any non-zero result ends the call here, stricter than the download, which reads on
        // unless the sending itself failed.
        if (exchange.result != 0) {
            LogError("TTaxPayG3Manager.DoCancelYHJKPZ_Cloud  " + U8(m.ErrorText()));
            return -1;
        }
        const std::optional<json::Value> answer = json::Parse(exchange.answer);
        if (!answer || !answer->IsObject()) {
            m.SetError(g3::kBusinessCode, "没有返回作废结果");
            LogError("TTaxPayG3Manager.DoCancelYHJKPZ_Cloud  没有返回作废结果（LResponse = nil）");
            return -1;
        }
        // Voided at the bureau; a local row that cannot go is told, with the delete's error.
        if (TextOf(*answer, "type") == "SUCCESS") return DoDeleteYHJKPZ(m, voucher) == 0 ? 0 : 1;
        // The text starts with a line break because CancelYHJKPZ_Cloud joins the texts of several
        // vouchers without a separator of its own.
        m.SetError(g3::kBusinessCode, u"\n\r" + g3::TitleOf(DeclarationOf(voucher)->GetBBLB()) +
                                          u"作废失败：" + W(TextOf(*answer, "errorMessage")));
        return -1;
    });
}

} // namespace

// For each voucher the given batches decide the source: with a matching batch the voucher is
// downloaded and stored, otherwise the stored answer is loaded. The first -1 ends the run;
// vouchers handled before it keep their rows and previews.
int32_t STDCALL TTaxPayG3Manager::PrintYHJKPZ_Cloud(ITaxPayYHDJKPZItems* vouchers, ITaxPayG3PCItems* batches,
                                                    IProgressView* view) {
    return Guarded("PrintYHJKPZ_Cloud", [&] {
        ClearError();
        if (!vouchers || vouchers->Count() == 0 || !batches) return -1;
        g3::TProgressGuard progress(view, u"正在获取银行端缴税凭证");
        progress.Step(0);
        // The check above keeps the divisor from being zero. The division drops the remainder: 3
        // vouchers give steps of 33 and end at 99, and more than 100 vouchers give a step of 0.
        const int32_t step = 100 / vouchers->Count();
        for (int32_t i = 0; i < vouchers->Count(); ++i) {
            com::ComPtr<ITaxPayYHDJKPZItem> voucher;
            vouchers->GetItem(i, &voucher);
            progress.Caption(u"正在生成银行端缴税凭证打印预览");
            progress.Step(progress.Position() + step);
            json::Value answer;
            if (com::ComPtr<ITaxPayG3PCItem> batch = BatchOf(voucher.Get(), batches)) {
                if (DoDownLoadYHJKPZ_Cloud(*this, answer, batch.Get()) == -1) return -1;
                if (voucher->GetDYSJ() == rtl::MinDateTime) voucher->SetDYSJ(rtl::Now());
                // Stored before it is printed, so a voucher that is shown can be loaded again by
                // its number, and the print text is built from the voucher's updated state.
                if (DoSaveYHDJKPZXX_Cloud(*this, answer, voucher.Get()) == -1) return -1;
            } else if (DoLoadYHJKPZ_Cloud(*this, voucher.Get(), answer) == -1) {
                return -1;
            }
            if (DoPrintYHJKPZ_Cloud(*this, answer, voucher.Get()) == -1) return -1;
        }
        return 0;
    });
}

// Chooses between download and stored answer as the print does, but writes the sheet first and
// stores afterwards, so a failed export adds no row.
int32_t STDCALL TTaxPayG3Manager::ExportYHJKPZ_Cloud(ITaxPayYHDJKPZItems* vouchers, ITaxPayG3PCItems* batches,
                                                     const WideString& fileName, IProgressView* view) {
    return Guarded("ExportYHJKPZ_Cloud", [&] {
        ClearError();
        if (!vouchers || vouchers->Count() == 0 || !batches) return -1;
        g3::TProgressGuard progress(view, u"正在获取银行端缴税凭证");
        progress.Step(0);
        const int32_t step = 100 / vouchers->Count();
        for (int32_t i = 0; i < vouchers->Count(); ++i) {
            com::ComPtr<ITaxPayYHDJKPZItem> voucher;
            vouchers->GetItem(i, &voucher);
            progress.Caption(u"正在导出银行端缴税凭证");
            progress.Step(progress.Position() + step);
            json::Value answer;
            if (com::ComPtr<ITaxPayG3PCItem> batch = BatchOf(voucher.Get(), batches)) {
                if (DoDownLoadYHJKPZ_Cloud(*this, answer, batch.Get()) == -1) return -1;
            } else if (DoLoadYHJKPZ_Cloud(*this, voucher.Get(), answer) == -1) {
                return -1;
            }
            if (voucher->GetDYSJ() == rtl::MinDateTime) voucher->SetDYSJ(rtl::Now());
            if (DoExportYHJKPZ_Cloud(*this, answer, voucher.Get(), fileName) == -1) return -1;
            // Loaded answers pass through here as well. They were found by the voucher's own
            // number, and a row written by DoSaveYHDJKPZXX_Cloud holds that same number in its
            // answer, so no second row is inserted for them.
            if (DoSaveYHDJKPZXX_Cloud(*this, answer, voucher.Get()) == -1) return -1;
        }
        return 0;
    });
}

int32_t STDCALL TTaxPayG3Manager::CancelYHJKPZ_Cloud(ITaxPayYHDJKPZItems* vouchers, IProgressView* view) {
    return Guarded("CancelYHJKPZ_Cloud", [&] {
        ClearError();
        if (!vouchers || vouchers->Count() == 0) return -1;
        g3::TProgressGuard progress(view, u"正在作废银行端缴税凭证");
        progress.Step(50);
        // Every voucher given is voided; the failures' texts are joined.
        int32_t voided = 0, failed = 0;
        int32_t lastCode = 0;
        WideString texts;
        for (int32_t i = 0; i < vouchers->Count(); ++i) {
            com::ComPtr<ITaxPayYHDJKPZItem> voucher;
            vouchers->GetItem(i, &voucher);
            // Cleared for each voucher, so that the code and text collected below belong to this
            // voucher alone.
            ClearError();
            const int32_t r = DoCancelYHJKPZ_Cloud(*this, voucher.Get());
            // A result of 1 counts on both sides, as voided and as failed. Example: results 0, 1
            // and -1 give voided 2 and failed 2, and the method returns 1; results of -1
            // throughout give voided 0 and the method returns -1.
            if (r != -1) ++voided;
            if (r == 0) continue;
            ++failed;
            lastCode = ErrorCode();
            texts += ErrorText();
        }
        ClearError();
        if (failed == 0) return 0;
        // A single failure keeps its own error code; several failures may have different codes, so
        // they share the general one.
        SetError(failed == 1 ? lastCode : g3::kBusinessCode, texts);
        return voided == 0 ? -1 : 1;
    });
}
